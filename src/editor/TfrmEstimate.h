#pragma once
#include "data/Money.h"
#include "editor/EstimateWindowHost.h"
#include "editor/SectionRef.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class DbGrid;
class EstimatePage;
class KeptWindowFocus;
class MarkupEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSplitter;
class TKelmFloatEdit;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolBar;
class Query;
class StoredProc;
class TDataModuleData;
class TDataModuleEstimate;
class TDataModuleReport;
class TDataModuleTotal;
class UpdateSql;
struct SessionState;

// The window of one open estimate, a child window of the main window. It owns the estimate's data
// modules, shows the estimate on six tabs, puts the current tab's menu into the main window's menu
// bar, writes its estimate number into the session whenever it is activated, and hands every change
// of tab to the leave routine of the tab left and the enter routine of the tab entered.
//
// Each tab keeps its hooks together in its own source file (SectionsTab.cpp, CostingListTab.cpp,
// ...): building its page and menu, enter, leave, resize, keys and grid layouts.
class TfrmEstimate : public QWidget {
    Q_OBJECT
public:
    explicit TfrmEstimate(std::unique_ptr<EstimateWindowHost> host, QWidget* parent = nullptr);
    ~TfrmEstimate() override;

    SessionState& session() const;
    EstimateWindowHost& host() const { return *m_host; }
    // Whether the estimate data module is connected; unconnected, every command but Close does nothing.
    bool connected() const;

    // Fields the tabs and the dialogs use.
    QString EstimateNo;
    TDataModuleEstimate* EstimateData = nullptr;
    TDataModuleData* LookupData = nullptr;
    TDataModuleTotal* TotalData = nullptr;
    TDataModuleReport* ReportData = nullptr;
    QString LastTabName;
    QVariant SectionBookmark;
    // The section chosen for a move, as the list showed it; none when none is chosen.
    SectionRef SectionToMove;
    bool AssemblyBuildMode = false;
    Money BuildAssemblyQty = Money(1);
    QString BuildAssemblyName;
    int BuildAssemblyID = 0;
    int CurrentGroupID = 0;
    bool ShowGroupNameWarning = true, ShowGroupIDWarning = true, ShowGroupQtyWarning = true;
    bool PrelimsChanged = false, PSumsChanged = false;
    Money MarkupEntryValue, TotalSellEntryValue;

    // The status line while the estimate is recalculated on entering the Markup or Reports tab.
    static const QString RecalculatingText;

    enum TabIndex { SectionsTab = 0, TakeOffTab = 1, PrelimsPSumsTab = 2, MarkupTab = 3, LetterTab = 4, ReportsTab = 5 };

    // ---- frame (TfrmEstimate.cpp) ----
    void FormActivate();
    void FormResize();
    // Whether the window may close: layouts saved, last-opened recorded, the current tab left.
    bool FormCloseQuery();
    void FormClose();
    void Close1Click();
    void Close2Click();
    // Closes the window as its frame's close button does.
    void closeWindow();
    // Before the page changes: the leave routine of the tab being left; false keeps the page.
    bool pcEstimateChanging();
    // After the change: the enter routine of the new tab, with the main window's painting held.
    void pcEstimateChange();
    void SaveLastOpened();
    void SaveAs1Click();
    void HeaderForm1Click();
    // After a successful Save As: the whole window carries on with the copy.
    void SwitchToEstimate(const QString& estimateNo);
    // Runs a stored procedure created for the one call on the estimate's connection, in a transaction
    // started unless one is active and committed; an error rolls back and is raised again.
    void runProcedure(const QString& name, const std::function<void(StoredProc&)>& setInputs,
                      const std::function<void(StoredProc&)>& readOutputs = {});

    QTabWidget* pcEstimate = nullptr;

    // ---- Sections tab (SectionsTab.cpp) ----
    void SectionsTabEnter();
    bool SectionsTabLeave();
    bool CreateDefaultSection();
    void ShowSectionItems();
    void InsertSectionClick();
    void SectionDescriptionEditClick();
    void SiteFactor2Click();
    void DeleteSectionClick();
    void SelectHighlightedSectionforMoveClick();
    void MoveSelectedSectiontoNewHighlightedPosition1Click();
    void CopySectionClick();
    void PasteSection1Click();
    void ViewClipboard1Click();
    void FiteredTakeoff1Click();
    void FilterTakeoff1Click();
    void ReSpecifyAlternateParts1Click();
    void SpecifySpecialItemPrice1Click();
    void SpecifySpecialDiscount1Click();
    void SupplierDiscountLevel1Click();
    void ActionSectionHelpExecute();
    // Re-reads totals and sections, returning to the section that was current.
    void RefreshTotalsKeepingSection();

    DbGrid* GridSection = nullptr;
    QLabel *lbTotalTrade = nullptr, *lbTotalNet = nullptr, *lbTotalTime = nullptr;
    QToolBar* abtSection = nullptr;
    QList<QMenu*> SectionMenu;
    QMenu* pmSection = nullptr;

    // ---- Costing List tab (CostingListTab.cpp) ----
    void TakeOffTabEnter();
    bool TakeOffTabLeave();
    void btnSearchClick();
    void AutoSearchParts();
    void btnClearClick();
    void Database1Click();
    void AssemblySearch1Click();
    void btnSearchAssemblyClick();
    void edAssemblyClick();
    void btnInsertAssemblyClick();
    void ActionClearAssemblyvaluesExecute();
    void ActionEndBuildExecute();
    // Switches assembly build mode on or off, and the commands with it: while an assembly is being
    // built the assembly search and a second new assembly are not offered, and End Build stands in
    // for the assembly search's button, its hint naming the assembly.
    void setAssemblyBuildMode(bool on);
    void GridPartDblClick();
    void Insert1Click();
    void Edit2Click();
    void Delete1Click();
    void Refresh1Click();
    void EditSelectedGroup1Click();
    void Part1Click();
    void Text1Click();
    void NewAssemblyClick();
    void ActionSearchAndReplaceExecute();
    void CopytoClipBoard1Click();
    void PastefromClipboardClick();
    void ActionWebLinkExecute();
    void ActionTakeoffHelpExecute();
    void SelectActive1Click();
    void SelectSearch1Click();
    void SelectTakeoffGrid1Click();
    void SelectAssemblyDetailGrid1Click();
    // Whether a costing-list line is drawn in red: a text line, a quantity of 0 or less, or no cost
    // (unless it is an "I" line).
    static bool isRedLine(const Money& qty, const Money& actualCost, const QString& itemType);
    QList<QMenu*> TakeoffMenu;
    QMenu* pmTakeoff = nullptr;
    QWidget *plTotals = nullptr, *plItems = nullptr, *plDatabase = nullptr, *plAssembly = nullptr;
    QSplitter* Splitter2 = nullptr;
    DbGrid *GridItem = nullptr, *GridPart = nullptr, *GridAss = nullptr, *GridAssDetail = nullptr;
    QLineEdit *edCatalogue = nullptr, *edDescription = nullptr, *edDescription_OR = nullptr,
                    *edAssembly = nullptr;
    QComboBox* dbluManWide = nullptr;
    QRadioButton *rbStartsWith = nullptr, *rbContains = nullptr;
    TKelmFloatEdit* edQty = nullptr;
    QCheckBox* cbRnd = nullptr;
    QLabel* dbtGroup = nullptr;
    QAction* ActionEndBuild = nullptr;
    QAction* ActionAssKit = nullptr;
    QAction *AssemblySearch1 = nullptr, *NewAssembly = nullptr;
    QAction *ActionBuildNewAssembly = nullptr, *ActionCreateItem = nullptr;

    // ---- Dispersed/Gen Costs, Markup, Letter and Reports tabs ----
    void PrelimsPSumsTabEnter();
    bool PrelimsPSumsTabLeave();
    void MarkupTabEnter();
    bool MarkupTabLeave();
    void LetterTabEnter();
    bool LetterTabLeave();
    void ReportsTabEnter();
    bool ReportsTabLeave();
    bool SwitchReportEstimate();
    QList<QMenu*> MarkupMenu;

    // ---- Markup tab (MarkupTab.cpp) ----
    // Creates the totals data module on the first entry to either of its tabs and binds both tabs
    // to it; false (the failure shown) when it cannot connect.
    bool CreateTotalData();
    void ShowMarkupRows();
    void luSectionCloseUp();
    void GridSectionsCellClick();
    void btnHelpMarkupClick();
    void btnChartsClick();
    // The boxes of every family: entering takes the value a change is measured against; Enter
    // or leaving writes a changed value through the family's procedure.
    void DBEditRate1Enter(MarkupEdit* box);
    void edTotalSellEnter();
    void MarkupEditKeyPress(MarkupEdit* box);
    void MarkupEditExit(MarkupEdit* box);
    // Reads the markup rows again, staying on the section on show.
    void ReopenMarkup();

    QScrollArea* MarkupScrollBox = nullptr;
    QList<QWidget*> LabourRows, MaterialRows;   // plL1..plL10, plM1..plM10
    QWidget *Panel2 = nullptr, *plTotalMatLab = nullptr, *plSummary = nullptr;
    QList<MarkupEdit*> MarkupBoxes;
    MarkupEdit *DBEditMCD = nullptr, *edTotalSell = nullptr;
    QLabel* LabelPsums = nullptr;
    DbGrid* GridSections = nullptr;
    QComboBox* luSection = nullptr;
    QPushButton *btnHelpMarkup = nullptr, *btnCharts = nullptr;

    // ---- Dispersed/Gen Costs tab (CostsTab.cpp) ----
    // CALC_PRELIM and CALC_PSUM as the flags ask, then SET_TOTALS; the flags are cleared only when
    // that succeeded.
    void RecalcDispersedCosts();
    // RecalcDispersedCosts when a cost changed since the last one, a failure shown (on closing).
    void RecalcChangedCosts();
    void btnPrelimAddClick();
    void btnPrelimEditClick();
    void btnPrelimDeleteClick();
    void ActionHelpPrelimsExecute();
    void btnPSumAddClick();
    void btnPSumEditClick();
    void btnPSumDeleteClick();
    void ActionHelpPSumsExecute();

    DbGrid *GridPrelim = nullptr, *GridPSum = nullptr;
    QAction *ActionAddPrelim = nullptr, *ActionEditPrelim = nullptr, *ActionDeletePrelim = nullptr,
            *ActionHelpPrelims = nullptr;
    QAction *ActionAddPSum = nullptr, *ActionEditPSum = nullptr, *ActionDeletePSum = nullptr,
            *ActionHelpPSums = nullptr;
    // The letter page the program supplies; null while the Letter tab is a placeholder.
    EstimatePage* LetterPage = nullptr;
    // The reports page the program supplies; null while the Reports tab is a placeholder.
    EstimatePage* ReportsPage = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // One tab's hooks; null hooks do nothing (a leave without hook allows the change).
    struct Tab {
        QWidget* page = nullptr;
        QString caption;
        void (TfrmEstimate::*enter)() = nullptr;
        bool (TfrmEstimate::*leave)() = nullptr;
        void (TfrmEstimate::*resize)() = nullptr;
        bool (TfrmEstimate::*keyUp)(QKeyEvent*) = nullptr;
        // The command the tab's key table gives Alt with this letter now, empty when it gives none.
        std::function<void()> (TfrmEstimate::*altCommand)(int letter) = nullptr;
        void (TfrmEstimate::*loadLayout)() = nullptr;
        void (TfrmEstimate::*saveLayout)() = nullptr;
    };

    void FormCreate();
    void createTabs();
    void openEstimate();
    bool runLeave(int index);
    void runEnter(int index);
    // The keys released in the window: the current tab's key table (the rule is KeyTable's).
    void FormKeyUp(QKeyEvent* event);
    // The command the current tab gives Alt with this letter; a tab caption's letter shows its tab.
    std::function<void()> altCommand(int letter);
    int tabOfMnemonic(int letter) const;
    // The window's menu becomes these menus (and stays so when the window is activated again).
    void setMenus(const QList<QMenu*>& menus);
    bool ownsMenuBar() const;
    // Keys reach the window's key table before the control that has the focus.
    void watchKeys();
    QMenu* newMenu(const QString& title);
    QAction* addItem(QMenu* menu, const QString& text, const QString& shortcut, void (TfrmEstimate::*handler)());
    // A handler that does nothing while the estimate is not connected.
    std::function<void()> command(void (TfrmEstimate::*handler)());
    QMenu* fileMenu(bool withNewOpen, bool withSaveAs, void (TfrmEstimate::*close)());
    static QWidget* placeholderPage();

    Tab createSectionsTab();
    Tab createTakeOffTab();
    Tab createPrelimsPSumsTab();
    Tab createMarkupTab();
    void MarkupTabResize();
    void MarkupTabLoadLayout();
    void MarkupTabSaveLayout();
    // The markup rows of the section on show: the MCD box, the non-dispersed label, the rows shown.
    void showMarkupSection();
    // Binds the Dispersed/Gen Costs tab to the totals data module just created.
    void bindCostsTab();
    void PrelimsPSumsTabResize();
    void PrelimsPSumsTabLoadLayout();
    void PrelimsPSumsTabSaveLayout();
    bool PrelimsPSumsTabKeyUp(QKeyEvent* event);
    std::function<void()> PrelimsPSumsTabAltCommand(int letter);
    // Deletes the current row of a cost list (the delete statement of its update object).
    void deleteCostRow(Query& list, UpdateSql& update);
    Tab createLetterTab();
    Tab createReportsTab();
    bool ReportsTabKeyUp(QKeyEvent* event);
    std::function<void()> ReportsTabAltCommand(int letter);
    void SectionsTabLoadLayout();
    void SectionsTabSaveLayout();
    bool SectionsTabKeyUp(QKeyEvent* event);
    bool TakeOffTabKeyUp(QKeyEvent* event);
    std::function<void()> TakeOffTabAltCommand(int letter);
    // In assembly build mode, Edit adds the current line to the assembly being built.
    void addLineToBuiltAssembly();
    void TakeOffTabResize();
    void TakeOffTabLoadLayout();
    void TakeOffTabSaveLayout();
    QWidget* createPartsPanel();
    QWidget* createAssemblyPanel();
    void createTakeoffMenus();
    // The totals strip: the figures of the section the costing list shows, as the section list last
    // read them; empty once that list no longer holds it (another user deleted it).
    void showSectionTotals();
    void fillManufacturers();
    // The summed fitting time of the current line's group in its section, as text.
    QString groupFitTime();
    // After a write or paste: on the first new line of an insert at the cursor that was written
    // (`insertedAtCursor`), else back to the line of `line` (else the last line); sections re-read
    // when the totals strip shows them.
    void returnToLine(const QVariant& line, bool insertedAtCursor = false);
    void sectionCommandsOnGrid();

    std::unique_ptr<EstimateWindowHost> m_host;
    QList<Tab> m_tabs;
    QList<QMenu*> m_menus;
    int m_currentTab = SectionsTab;
    // The tab the one on show was entered from (the costing list tells a section moved under the
    // user apart from one the user chose on the Sections tab).
    int m_previousTab = SectionsTab;
    bool m_switchingQuietly = false;
    bool m_activationWatched = false;
    // The box that had the focus when another estimate window was activated.
    KeptWindowFocus* m_windowFocus = nullptr;
};
