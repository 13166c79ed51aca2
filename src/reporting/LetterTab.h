#pragma once
#include "shared/EstimatePage.h"

#include <QString>
#include <QWidget>
#include <memory>

class Connection;
class QMenu;
class QTextEdit;
class Query;
class RichTextToolBar;

// The Letter tab of the estimate window: the estimate's covering letter (HEADER.LETTER_TEXT, kept
// as RTF) under a formatting tool bar. The window's tab switching calls the enter and leave
// routines; closing the window calls the leave routine too. The letter is read on entering and
// written on leaving, in one transaction of the estimate connection.
class LetterTab : public QWidget, public EstimatePage {
    Q_OBJECT
public:
    static constexpr int HelpContext = 445;

    explicit LetterTab(QWidget* parent = nullptr);
    ~LetterTab() override;

    // The estimate whose letter the tab edits, on the estimate window's connection.
    void setEstimate(Connection* connection, const QString& estimate) override;

    // Reads the letter into the editor. False (after showing why) when it cannot be read.
    bool LetterTabEnter();
    // Writes the letter when it was changed and commits. When that fails the user chooses between
    // discarding the changes (true) and going back to the letter (false: the tab change or the
    // close must not happen; the text and its changed state stay for another try).
    bool LetterTabLeave();

    QWidget* pageWidget() override { return this; }
    bool enterPage() override { return LetterTabEnter(); }
    bool leavePage() override { return LetterTabLeave(); }

    bool letterOpen() const { return static_cast<bool>(LetterQuery); }

    QTextEdit* edLetter;
    RichTextToolBar* StandardToolBar;
    QMenu* pmEdit;

private:
    void writeLetter();
    void closeLetter();

    Connection* m_connection = nullptr;
    QString m_estimate;
    std::unique_ptr<Query> LetterQuery;   // exists only while the tab is shown
};
