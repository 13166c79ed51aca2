#pragma once
#include "data/ConnectionParams.h"
#include "report/Report.h"
#include "reporting/ReportLayoutSettings.h"
#include "shared/EstimatePage.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TDataModuleReport;
class TKelmIntEdit;

// The Reports tab of the estimate window: the report tree, the report settings and the tool bar.
// The window's tab switching calls ReportsTabEnter and ReportsTabLeave, and asks
// SwitchReportEstimate before entering. The tab holds the report data module (its own
// attachment) from entering until leaving.
class ReportsTab : public QWidget, public EstimatePage {
    Q_OBJECT
public:
    static constexpr int HelpContext = 22;
    static constexpr const char* NoDataMessage = "No Data to Report";

    struct Inputs {
        QString estimateNo;
        QString sessionUser;
        ConnectionParams params;
        QString reportsDir;
        QString exportDir;
    };

    explicit ReportsTab(const Inputs& inputs, QWidget* parent = nullptr);
    ~ReportsTab() override;

    // Recalculates the estimate on the report attachment (created unless there is one), reads the
    // company name and whether the estimate has lines, and expands the tree. Errors are raised.
    void ReportsTabEnter();
    // Frees the report data module: the work rows go with its attachment.
    void ReportsTabLeave();

    // Whether the window may enter its Reports tab now. thisNumber is the window's estimate;
    // reportEstimateNo the session's report estimate; openNumbers the estimates of the open estimate
    // windows, last to first (numbers, never captions: a caption may carry a section name behind
    // the number). False: reportEstimateNo and reopenList are set and the window reopens the
    // listed estimates, this one last.
    static bool SwitchReportEstimate(const QString& thisNumber, QString& reportEstimateNo,
                                     const QStringList& openNumbersLastToFirst, QStringList& reopenList);

    // The page as the estimate window hosts it: the report data module keeps its own attachment,
    // so only the estimate number is taken; a failing entry is shown and leaves the tab empty.
    QWidget* pageWidget() override { return this; }
    void setEstimate(Connection*, const QString& estimate) override { m_inputs.estimateNo = estimate; }
    void setRecalculated(const QString& mark) override { m_recalculated = mark; }
    bool enterPage() override;
    bool leavePage() override;
    // F2 focuses the report tree; Alt+U runs the selected report.
    std::function<void()> altCommand(int letter) override;
    bool functionKey(int key) override;

    // Runs the selected report (double-click, "R&un Report").
    void btnReportClick();
    void ActionReportLayoutExecute();

    ReportLayoutSettings& layoutSettings() { return m_layout; }
    TDataModuleReport* ReportData() const { return m_data.get(); }
    Report& report() { return frReport1; }
    bool HasItems() const { return m_hasItems; }
    const QString& CompanyName() const { return m_companyName; }

    // Called when a run starts: the window makes its estimate the session's report estimate.
    std::function<void(const QString&)> reportEstimateChosen;

    QTreeWidget* TreeView1;
    QToolBar* atbReport;
    QAction *ActionRunReport, *ActionReportLayout, *ActionHelpReports;
    TKelmIntEdit* edSection;
    QCheckBox *cbGroupMaterialbyManufacturer, *cbShowPrinterSetup, *cbShowExportOptions, *cbNewPage, *cbShowNotes;
    QButtonGroup* rgReport;      // Screen, Print, File, Email (and Editor with the designer)
    QButtonGroup* rgSalutation;  // Informal, Formal

private:
    void buildTree();
    bool prepareRun(int stateIndex, int section);
    bool PrepareInvoiceReport();
    void frReport1BeginDoc();
    void frReport1BeginBand(BandState& band) const;
    QString recipientFor(int stateIndex) const;

    Inputs m_inputs;
    ReportLayoutSettings m_layout;
    Report frReport1;
    std::unique_ptr<TDataModuleReport> m_data;
    QString m_companyName;
    bool m_hasItems = false;
    QString m_recalculated;   // the window's recalculation just before the entry, see setRecalculated
    int m_selectedIndex = 0;   // the state index of the node being run
};
