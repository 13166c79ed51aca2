#pragma once
#include "masterdata/DatabasePage.h"

#include <QList>

class MemoBinder;
class QMenu;
class QTextEdit;
class RichTextToolBar;

// The Reports page: the three quotation texts of the QUOTE row (the default cover letter, the terms
// preamble and the terms and conditions), edited as rich text and stored as RTF, with one formatting
// tool bar over whichever editor was entered last. The master-data reports themselves are not
// offered in this version; the page says so.
class ReportsPage : public DatabasePage {
    Q_OBJECT
public:
    explicit ReportsPage(TfrmDatabase& form, QWidget* parent = nullptr);

    void pageEnter() override;
    bool pageLeave() override;

    // The editor the tool bar and the menu act on: 0 none, else the editor's tag (1 to 3).
    int ActiveQuoteEditor = 0;
    QTextEdit* activeEditor() const;
    // The font-name box: this machine's font names, at most 32 characters, each once, sorted.
    void FillFontList();

    QList<QTextEdit*> editors;   // DBRichEdit1 .. DBRichEdit3
    RichTextToolBar* StandardToolBar = nullptr;
    QMenu* pmEdit = nullptr;

    static constexpr int MaxFontName = 32;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void editorEnter(int tag);

    QList<MemoBinder*> m_binders;
};
