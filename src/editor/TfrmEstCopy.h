#pragma once
#include <QDialog>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolBar;
class TDataModuleCustomer;
class TDataModuleData;
class TDataModuleSite;
class TfrmEstimate;

// Save Copy As: copies the estimate of its window under a new number (drawn from the defaults, or
// typed), optionally gives the copy another customer, another site and the default letter text, and
// then switches the whole window to the copy. The copy and its header change are one transaction on
// the window's connection: either both are there or neither is.
class TfrmEstCopy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEstCopy(TfrmEstimate& window);
    ~TfrmEstCopy() override;

    TfrmEstimate& EstimateWindow;
    TDataModuleData* LookupData = nullptr;       // the defaults; its connection draws the numbers
    TDataModuleCustomer* CustomerData = nullptr;
    TDataModuleSite* SiteData = nullptr;

    // Handlers.
    void FormShow();
    void ActionSaveAsExecute();
    void ActionSaveAsHelpExecute();
    void cbAutoClick();

    QLineEdit* edEstimate = nullptr;
    QCheckBox* cbAuto = nullptr;
    QButtonGroup *rgCustomer = nullptr, *rgSite = nullptr, *rgLetterText = nullptr;
    QComboBox *dbluCustomer = nullptr, *dbluSite = nullptr;
    QToolBar* ActionBar = nullptr;
    QAction *ActionSaveAs = nullptr, *ActionSaveAsHelp = nullptr;

    enum Details { UseExisting = 0, UseLookup = 1 };
    enum LetterText { DuplicateLetter = 0, NewDefaultLetter = 1 };
    static constexpr int HelpContext = 280;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void createControls();
    QButtonGroup* radioGroup(const QString& name, const QString& title, const QStringList& items, QWidget*& box);
    // COPY_ESTIMATE and the new header's changes, in one transaction on the window's connection.
    void copyTo(const QString& number);

    bool m_shown = false;
};
