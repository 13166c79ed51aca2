/*
 * Hosts the Reports tab: a tree of reports built from EstimateReportNodes, the report settings
 * beside it, and a tool bar that runs a report, opens the layout dialog or shows help. Entering
 * the tab creates the TDataModuleReport, recalculates the estimate unless the window's change mark
 * still matches, and reads the company name and whether the estimate has any items. Leaving the
 * tab detaches the report's data sets and frees the module. A run starts in btnReportClick, which
 * hands prepareRun and recipientFor to a ReportRun as callbacks. While the report renders,
 * frReport1's document and band hooks read m_selectedIndex and m_layout to set variables and page
 * breaks.
 */
#include "reporting/ReportsTab.h"

#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "reporting/ReportNodes.h"
#include "reporting/ReportRun.h"
#include "reporting/TDataModuleReport.h"
#include "reporting/TfrmInvoice.h"
#include "reporting/TfrmReportLayout.h"
#include "shared/EstimateChangeMark.h"
#include "shared/TKelmIntEdit.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The item data role that holds each tree node's state index; btnReportClick reads it back to
// choose the report, its work tables and its queries.
constexpr int StateIndexRole = Qt::UserRole;

// A titled box of radio buttons in a row, the first checked; `box` receives the box to lay out.
QButtonGroup* radioGroup(QWidget* parent, const QString& objectName, const QString& title, const QStringList& items,
                         QGroupBox*& box)
{
    // The caller's `box` pointer is set here so it can place the box in its own layout, while the
    // group itself is what gets returned.
    box = new QGroupBox(title, parent);
    box->setObjectName(objectName);
    auto* row = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    group->setObjectName(objectName);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        button->setObjectName(objectName + QString::number(i));
        // Each button's id is its position in items, so checkedId() is an index: for rgReport, 0
        // is Screen through 3 Email, and 4 is Editor when it is listed.
        group->addButton(button, i);
        row->addWidget(button);
    }
    // Checking the first button means checkedId() is never -1 before the user picks one; items
    // must not be empty, because button(0) is dereferenced.
    group->button(0)->setChecked(true);
    return group;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, bool checked)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

}

ReportsTab::ReportsTab(const Inputs& inputs, QWidget* parent)
    : QWidget(parent), m_inputs(inputs), m_layout(ReportLayoutSettings::load())
{
    setObjectName(QStringLiteral("tsReports"));
    atbReport = new QToolBar(this);
    atbReport->setObjectName(QStringLiteral("atbReport"));
    ActionRunReport = atbReport->addAction(QStringLiteral("R&un Report"));
    ActionRunReport->setObjectName(QStringLiteral("ActionRunReport"));
    ActionReportLayout = atbReport->addAction(QStringLiteral("&Layout"));
    ActionReportLayout->setObjectName(QStringLiteral("ActionReportLayout"));
    ActionHelpReports = atbReport->addAction(QStringLiteral("&Help"));
    ActionHelpReports->setObjectName(QStringLiteral("ActionHelpReports"));
    // The run and layout handlers are wrapped in guarded, so an error thrown while preparing or
    // running a report goes through that wrapper rather than out of the slot.
    connect(ActionRunReport, &QAction::triggered, this, guarded([this] { btnReportClick(); }));
    connect(ActionReportLayout, &QAction::triggered, this, guarded([this] { ActionReportLayoutExecute(); }));
    connect(ActionHelpReports, &QAction::triggered, this,
            [] { showHelpContext(QStringLiteral("Brenvo"), HelpContext); });

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setExpandsOnDoubleClick(true);   // a group only expands or collapses
    buildTree();
    // Only a leaf runs a report on double-click; for a group, the tree's own double-click
    // expanding does the work.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, guarded([this](QTreeWidgetItem* item, int) {
                if (item && item->childCount() == 0)
                    btnReportClick();
            }));

    edSection = new TKelmIntEdit(this);
    edSection->setObjectName(QStringLiteral("edSection"));
    // A value of 0 means every section: the material and rates queries add their section condition
    // only for a non-zero number.
    edSection->setValue(0);
    edSection->setFigureName(QStringLiteral("section number"));
    cbGroupMaterialbyManufacturer =
        checkBox(this, "cbGroupMaterialbyManufacturer", QStringLiteral("Group Material by Manufacturer"), true);
    cbShowPrinterSetup = checkBox(this, "cbShowPrinterSetup", QStringLiteral("Show Printer Setup"), true);
    cbShowExportOptions = checkBox(this, "cbShowExportOptions", QStringLiteral("Show Export Options"), false);
    cbNewPage = checkBox(this, "cbNewPage", QStringLiteral("&New Page Per: Section/Supplier"), false);
    cbShowNotes = checkBox(this, "cbShowNotes", QStringLiteral("Show Notes on Quotation Letter"), true);
    // Although the box is hidden and disabled, frReport1BeginDoc still reads it, so its checked
    // default yields "True" for the ShowNotes variable.
    cbShowNotes->setVisible(false);
    cbShowNotes->setEnabled(false);

    QStringList destinations{QStringLiteral("Screen"), QStringLiteral("Print"), QStringLiteral("File"),
                             QStringLiteral("Email")};
    // Editor is appended only when the designer is on, so it always takes id 4 and never shifts
    // the ids of the other four destinations.
    if (ReportLayoutSettings::showDesigner())
        destinations << QStringLiteral("Editor");
    QGroupBox* reportBox = nullptr;
    QGroupBox* salutationBox = nullptr;
    rgReport = radioGroup(this, QStringLiteral("rgReport"), QStringLiteral("Re&port to"), destinations, reportBox);
    rgSalutation = radioGroup(this, QStringLiteral("rgSalutation"), QStringLiteral("Quotation Letter Salutation"),
                              {QStringLiteral("Informal"), QStringLiteral("Formal")}, salutationBox);

    auto* settings = new QFormLayout;
    settings->addRow(QStringLiteral("&Limit To Section Number"), edSection);
    // The settings column shows its rows in this order, each widget spanning the full row.
    for (QWidget* w : std::initializer_list<QWidget*>{cbGroupMaterialbyManufacturer, reportBox, cbShowPrinterSetup,
                                                      cbShowExportOptions, cbNewPage, salutationBox, cbShowNotes})
        settings->addRow(w);
    auto* body = new QHBoxLayout;
    body->addWidget(TreeView1, 1);
    body->addLayout(settings);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(atbReport);
    layout->addLayout(body, 1);

    // Both hooks fire while frReport1 renders and rely on m_selectedIndex, which btnReportClick
    // sets before the run starts.
    frReport1.setBeginDocHook([this] { frReport1BeginDoc(); });
    frReport1.setBeginBandHook([this](BandState& band) { frReport1BeginBand(band); });
}

ReportsTab::~ReportsTab() = default;

void ReportsTab::buildTree()
{
    // Maps a group's state index to its tree item. A node whose parentIndex is 0 goes at the top
    // level; any other node must come after its group in EstimateReportNodes, or the lookup finds
    // no parent.
    QHash<int, QTreeWidgetItem*> groups;
    const QIcon groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon reportIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const ReportNode& node : EstimateReportNodes) {
        QTreeWidgetItem* item = node.parentIndex == 0 ? new QTreeWidgetItem(TreeView1)
                                                      : new QTreeWidgetItem(groups.value(node.parentIndex));
        item->setText(0, QString::fromUtf8(node.text));
        item->setData(0, StateIndexRole, node.stateIndex);
        item->setIcon(0, node.isGroup ? groupIcon : reportIcon);
        if (node.isGroup)
            groups.insert(node.stateIndex, item);
    }
}

void ReportsTab::ReportsTabEnter()
{
    // The name is cleared first, so an entry that throws part-way leaves no company name from an
    // earlier entry behind.
    m_companyName.clear();
    // The module is created only when there is none, and ReportsTabLeave frees it, so each entry
    // after a leave opens a fresh attachment.
    if (!m_data)
        m_data = std::make_unique<TDataModuleReport>(m_inputs.params, m_inputs.sessionUser);
    m_data->EstimateNo = m_inputs.estimateNo;
    // Once more on the module's own connection, unless nothing was committed to the estimate since
    // the window's recalculation.
    const QString recalculated = std::exchange(m_recalculated, QString());
    if (recalculated.isEmpty() || estimateChangeMark(m_data->dbReport, m_data->EstimateNo) != recalculated)
        m_data->ReCalcEstimate();
    m_data->OpenDataSheet();
    m_companyName = m_data->readCompanyName();
    TreeView1->expandAll();
    // This flag gates btnReportClick, which shows NoDataMessage instead of running a report when
    // the estimate has no items.
    m_hasItems = m_data->hasItems();
}

bool ReportsTab::enterPage()
{
    // Any exception thrown by ReportsTabEnter is caught by runGuarded, and runGuarded's result is
    // passed back to the hosting window.
    return runGuarded([this] { ReportsTabEnter(); });
}

bool ReportsTab::leavePage()
{
    ReportsTabLeave();
    return true;
}

std::function<void()> ReportsTab::altCommand(int letter)
{
    // Only Alt+U has a command; for any other letter, the empty std::function tells the window
    // this tab has none.
    if (letter != Qt::Key_U)
        return {};
    return [this] {
        // The run goes through the action, so the command does nothing while Run Report is
        // disabled.
        if (ActionRunReport->isEnabled())
            ActionRunReport->trigger();
    };
}

bool ReportsTab::functionKey(int key)
{
    if (key != Qt::Key_F2)
        return false;
    TreeView1->setFocus();
    return true;
}

void ReportsTab::ReportsTabLeave()
{
    // The report's data sets are cleared before the module is freed, because registerDataSets gave
    // frReport1 pointers into the module's own data sets.
    frReport1.clearDataSets();
    m_data.reset();
}

bool ReportsTab::SwitchReportEstimate(const QString& thisNumber, QString& reportEstimateNo,
                                      const QStringList& openNumbersLastToFirst, QStringList& reopenList)
{
    // Example: thisNumber "E2", reportEstimateNo "E1", open ["E3","E2","E1"] sets reportEstimateNo
    // to "E2" and reopenList to ["E3","E1","E2"], then returns false. With fewer than two windows
    // open, no report estimate yet, or the same estimate, it returns true and changes nothing.
    if (openNumbersLastToFirst.size() < 2 || reportEstimateNo.isEmpty() || reportEstimateNo == thisNumber)
        return true;
    reportEstimateNo = thisNumber;
    reopenList.clear();
    for (const QString& number : openNumbersLastToFirst)
        if (number != thisNumber)
            reopenList << number;
    reopenList << thisNumber;
    return false;
}

void ReportsTab::btnReportClick()
{
    // The callback fires before the data check, so it fires even when the run stops with
    // NoDataMessage.
    if (reportEstimateChosen)
        reportEstimateChosen(m_inputs.estimateNo);
    if (!m_hasItems) {
        Dialogs::information(QString::fromUtf8(NoDataMessage));
        return;
    }
    QTreeWidgetItem* node = TreeView1->currentItem();
    // m_data is null outside a ReportsTabEnter/ReportsTabLeave span, and then the click does
    // nothing.
    if (!node || !m_data)
        return;
    // The state index is stored before the group test, so the begin hooks always see the node most
    // recently clicked.
    m_selectedIndex = node->data(0, StateIndexRole).toInt();
    // A group only holds reports: there is nothing to run.
    if (node->childCount() > 0)
        return;
    const int section = edSection->Value();
    ReportRun::Settings settings;
    settings.reportsDir = m_inputs.reportsDir;
    settings.exportDir = m_inputs.exportDir;
    settings.fileNamePrefix = m_data->EstimateNo;
    settings.showPrinterSetup = cbShowPrinterSetup->isChecked();
    settings.showExportOptions = cbShowExportOptions->isChecked();
    ReportRun run(frReport1, this);
    // The index and section are captured by value, so the callbacks use the values from this click
    // even if the tree selection or section box changes during the run.
    const int index = m_selectedIndex;
    run.prepare = [this, index, section] { return prepareRun(index, section); };
    run.recipient = [this, index] { return recipientFor(index); };
    // The checked id is the destination's position in the "Report to" group, as set up by
    // radioGroup.
    run.run(node->text(0), static_cast<ReportDestination>(rgReport->checkedId()), settings);
}

bool ReportsTab::prepareRun(int stateIndex, int section)
{
    frReport1.setVariable(QStringLiteral("Company"), m_companyName);
    // The header text is cleared before any work, so a run that stops early, such as a cancelled
    // invoice dialog, prints no header left over from the previous run.
    frReport1.setVariable(QStringLiteral("PageHeadertext"), QString());
    const ReportKind kind = reportKindOf(stateIndex);
    m_data->PrepareWorkTables(kind, section);
    // For an invoice, PrepareWorkTables has already run CalculateUnitRates; if the invoice dialog
    // is not accepted, false stops the run.
    if (kind == ReportKind::Invoice && !PrepareInvoiceReport())
        return false;
    // The queries are built only after the work tables are filled, because they read the rows the
    // stored procedures have just written.
    const ReportQuerySet set = m_data->BuildReportQueries(stateIndex, section, cbGroupMaterialbyManufacturer->isChecked());
    m_data->registerDataSets(frReport1);
    frReport1.setMainDataSet(set.mainDataSet);
    frReport1.setVariable(QStringLiteral("PageHeadertext"), set.pageHeaderText);
    return true;
}

bool ReportsTab::PrepareInvoiceReport()
{
    TfrmInvoice dialog(*m_data, this);
    // The run's wait goes on around it, but the dialog waits on the user: no busy cursor over it.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The scope guard pops the arrow cursor on both the cancel return and the accept return.
    const auto waitAgain = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.setReportVariables(frReport1);
    return true;
}

void ReportsTab::frReport1BeginDoc()
{
    // The layout's document variables are set for every report; the variables below only for state
    // indices 137 and 138.
    m_layout.setDocumentVariables(frReport1, false);
    if (m_selectedIndex != 137 && m_selectedIndex != 138)
        return;
    frReport1.setVariable(QStringLiteral("ShowNotes"),
                          cbShowNotes->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    frReport1.setVariable(QStringLiteral("SignatureImage"),
                          m_layout.showSignatureImage ? m_layout.signatureImageFile : QString());
    frReport1.setVariable(QStringLiteral("LongDate"), QLocale().toString(QDate::currentDate(), QLocale::LongFormat));
    Query& header = m_data->qryHeader;
    // The header query is opened here only if it is not already active, and it is closed again
    // after reading the salutation.
    if (!header.active())
        header.open();
    // Formal is id 1: a title "Dr" and a last name "Lee" give "Dr Lee", while Informal uses the
    // first name alone.
    const bool formal = rgSalutation->checkedId() == 1;
    const QString salutation =
        formal ? header.field(QStringLiteral("CLIENT_TITLE")).asString() + u' '
                     + header.field(QStringLiteral("CLIENT_LAST_NAME")).asString()
               : header.field(QStringLiteral("CLIENT_FIRST_NAME")).asString();
    frReport1.setVariable(QStringLiteral("Salutation"), salutation);
    header.close();
}

void ReportsTab::frReport1BeginBand(BandState& band) const
{
    m_layout.applyToBand(band);
    // A page break is only set on GroupHeader2 for state indices 111 to 122 and on GroupHeader1
    // for 23 and 24; every other band keeps what applyToBand gave it.
    const bool ratesSection = m_selectedIndex >= 111 && m_selectedIndex <= 122 && band.name == QLatin1String("GroupHeader2");
    const bool supplier = (m_selectedIndex == 23 || m_selectedIndex == 24) && band.name == QLatin1String("GroupHeader1");
    if (ratesSection || supplier)
        band.pageBreakAfter = cbNewPage->isChecked();
}

QString ReportsTab::recipientFor(int stateIndex) const
{
    // Only state indices 111 to 150 get the client's email as recipient; any other index, or no
    // module, gives an empty recipient.
    if (stateIndex < 111 || stateIndex > 150 || !m_data)
        return {};
    return m_data->clientEmail();
}

void ReportsTab::ActionReportLayoutExecute()
{
    TfrmReportLayout dialog(this);
    dialog.exec();
    // Whichever way it closed, the window takes what it shows.
    m_layout = dialog.layoutSettings();
}
