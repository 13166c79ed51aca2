#pragma once
#include "masterdata/DatabasePage.h"
#include "report/Report.h"
#include "reporting/ReportLayoutSettings.h"

#include <QList>

class DbNavigator;
class MemoBinder;
class QAction;
class QButtonGroup;
class QCheckBox;
class QToolBar;
class QTreeWidget;
class QMenu;
class QTextEdit;
class RichTextToolBar;

// The Reports page. On the left the nine master-data reports, run to the screen, the printer, a
// file or an e-mail from the page's own report data module; on the right the three quotation texts
// of the QUOTE row (the default cover letter, the terms preamble and the terms and conditions),
// edited as rich text and stored as RTF, with one formatting tool bar over the editor entered last.
class ReportsPage : public DatabasePage {
    Q_OBJECT
public:
    explicit ReportsPage(TfrmDatabase& form, QWidget* parent = nullptr);

    void pageEnter() override;
    bool pageLeave() override;
    bool pageKey(const QKeyEvent& event) override;
    QAction* altCommand(int key) const override;

    // The editor the tool bar and the menu act on: 0 none, else the editor's tag (1 to 3).
    int ActiveQuoteEditor = 0;
    QTextEdit* activeEditor() const;
    // The font-name box: this machine's font names, at most 32 characters, each once, sorted.
    void FillFontList();

    QList<QTextEdit*> editors;   // DBRichEdit1 .. DBRichEdit3
    RichTextToolBar* StandardToolBar = nullptr;
    QMenu* pmEdit = nullptr;
    // Edit, post, cancel and refresh of the QUOTE row the editors show.
    DbNavigator* DBNavigator1 = nullptr;

    // Runs the selected report to the chosen destination (the tree's double click, Alt+R).
    void ActionDbReportExecute();
    // The layout dialog; its three margins are kept for the window's reports, whichever way it closed.
    void ActionLayoutExecute();

    QTreeWidget* TreeView1 = nullptr;
    QButtonGroup* rgReport = nullptr;   // 0 Screen, 1 Printer, 2 File, 3 Email
    QCheckBox *cbShowPrinterSetup = nullptr, *cbShowExportOptions = nullptr;
    QAction *ActionDbReport = nullptr, *ActionLayout = nullptr, *ActionReportHelp = nullptr;
    Report frReport1;
    // The margins in report units; 0 until the layout dialog has been used in this window.
    ReportLayoutSettings ReportMargins;

    static constexpr int MaxFontName = 32;
    static constexpr int HelpContext = 445;
    // The report component's title, the preview's caption.
    static constexpr const char* ReportTitle = "Zovatra Reports";
    static const QStringList ReportNames;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createReportList();
    // The formatting tool bar's second row, which takes the bar's commands from Bold on.
    QToolBar* wrapToolBar();
    void editorEnter(int tag);

    QList<MemoBinder*> m_binders;
};
