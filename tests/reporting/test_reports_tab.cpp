// The Reports tab offscreen on a real estimate: its tree, entering and leaving, runs started from
// the tree and the tool bar with the settings typed in, and the report-estimate switch.
#include "WorkedExample.h"
#include "MailRecorder.h"
#include "PdfText.h"
#include "TestSupport.h"

#include "data/Query.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "report/ReportExport.h"
#include "reporting/ReportRun.h"
#include "reporting/ReportsTab.h"
#include "reporting/TDataModuleReport.h"
#include "reporting/TfrmInvoice.h"
#include "reporting/TfrmReportLayout.h"
#include "shared/EstimateChangeMark.h"
#include "shared/TKelmIntEdit.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QScopeGuard>
#include <QStatusBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>

using Pricing::Estimate;
using Pricing::Workbench;

namespace {


// "text(index)" of every node, children after their parent and indented by a ">" per level.
QStringList treeLines(QTreeWidgetItem* item, int depth = 0)
{
    QStringList lines;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        lines << QString(depth, '>') + child->text(0) + '(' + child->data(0, Qt::UserRole).toString() + ')';
        lines += treeLines(child, depth + 1);
    }
    return lines;
}

void clickNode(QTreeWidget* tree, const QString& text, int clicks = 1)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(!found.isEmpty());
    QTreeWidgetItem* item = found.last();   // the report, after a group of the same name
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    if (clicks == 2)   // the second click of a double-click
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

}

class TestReportsTab : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void treeHoldsTheReports();
    void editorOnlyWithTheDesignerSetting();
    void enteringReadsTheEstimate();
    void runFromTheToolBarWritesTheReport();
    void runShowsTheWaitUntilThePagesAreBuilt();
    void screenRunShowsThePreview();
    void sectionLimitTypedReachesTheReport();
    void sectionLimitBeyondAnyNumberIsRefused();
    void groupNodeOnlyExpands();
    void estimateWithoutLinesHasNoData();
    void twoWindowsOfOneUserKeepTheirRows();
    void quotationPrintsTheLetterAsWritten();
    void newPagePerSectionBreaksAfterEachSectionHeader();
    void invoiceRunTakesTheDialogsFigures();
    void layoutDialogChangesTheTabsLayout();
    void emailGoesToTheClientForRatesOnly_data();
    void emailGoesToTheClientForRatesOnly();
    void emailThatNoMailClientTakesIsToldAndTheFileKept();
    void leavingFreesTheReportData();
    void recalculatesOnlyAfterACommit();
    void switchReportEstimate_data();
    void switchReportEstimate();

private:
    std::unique_ptr<ReportsTab> newTab(const QString& estimate);
    void runTo(ReportsTab& tab, const QString& node, const QString& path);

    std::unique_ptr<Workbench> m_bench;
    QString m_number;
    QTemporaryDir m_dir;
    std::unique_ptr<ReportsTab> m_tab;
};

void TestReportsTab::initTestCase()
{
    TestSupport::scriptDialogs();
    m_bench = Pricing::openWorkbench(QStringLiteral("TB"));
    m_number = writeWorkedExample(*m_bench);
    Query lines(m_bench->connection(), "UPDATE ITEM SET CAT = 'DL' || INDEXID WHERE ESTIMATE = :E");
    lines.param("E").setAsString(m_number);
    lines.execute();
    m_bench->connection().executeImmediate("UPDATE DEFAULTS SET COMPANY = 'Acme Electrical'");
    m_bench->connection().commit();
}

void TestReportsTab::init()
{
    Dialogs::clearScript();
    m_tab = newTab(m_number);
    m_tab->ReportsTabEnter();
    m_tab->show();
    QVERIFY(TestSupport::activate(m_tab.get()));
}

void TestReportsTab::cleanup()
{
    m_tab.reset();
}

std::unique_ptr<ReportsTab> TestReportsTab::newTab(const QString& estimate)
{
    ReportsTab::Inputs inputs;
    inputs.estimateNo = estimate;
    inputs.sessionUser = QStringLiteral("ANN");
    inputs.params = m_bench->params();
    inputs.reportsDir = TestSupport::sourceDir() + "/Reports";
    inputs.exportDir = m_dir.path();
    auto tab = std::make_unique<ReportsTab>(inputs);
    tab->resize(900, 700);
    return tab;
}

void TestReportsTab::runTo(ReportsTab& tab, const QString& node, const QString& path)
{
    clickNode(tab.TreeView1, node);
    tab.rgReport->button(2)->click();   // File
    Dialogs::queueAnswer(QStringList{path, ReportExport::filterDescription(ExportFormat::Pdf)});
    QWidget* run = tab.atbReport->widgetForAction(tab.ActionRunReport);
    QTest::mouseClick(run, Qt::LeftButton);
}

void TestReportsTab::treeHoldsTheReports()
{
    const QStringList expected = {
        "Presentation(1)", ">Unit Rates(11)", ">>Unit Rates - Item and Time(113)", ">>Unit Rates(114)",
        ">>Unit Rates - Without Qty(115)", ">>Unit Rates - Item Only(116)", ">>Unit Rates - Time Only(117)",
        ">Assembly Rates(12)", ">>Assembly Rates(121)", ">>Assembly Rates - Without Qty(122)",
        ">>Assembly Qty Only(122)", ">Estimate Rates(13)", ">>Section Rates(131)", ">>Quotation(137)",
        ">Invoice(15)", ">>Invoice(151)", "Material(2)", ">Material List(21)", ">Material List Without Cost(22)",
        ">Material List by Supplier(23)", ">Material List by Supplier Without Cost(24)", "Managament(3)",
        ">Markup Overview(30)", ">Markup Summary(31)", ">Markup Detail(32)", ">Section Cost Totals(33)",
        ">Section Cost Detail(35)"};
    QCOMPARE(treeLines(m_tab->TreeView1->invisibleRootItem()), expected);
    QCOMPARE(m_tab->rgReport->checkedButton()->text(), QStringLiteral("Screen"));
    QCOMPARE(m_tab->rgReport->buttons().size(), 4);   // no designer
    QVERIFY(m_tab->cbShowPrinterSetup->isChecked());
    QVERIFY(m_tab->cbGroupMaterialbyManufacturer->isChecked());
    QVERIFY(!m_tab->cbShowExportOptions->isChecked());
}

void TestReportsTab::editorOnlyWithTheDesignerSetting()
{
    Settings().writeString("ReportSettings", "ShowDesigner", "true");   // only "True" counts
    QCOMPARE(newTab(m_number)->rgReport->buttons().size(), 4);
    Settings().writeString("ReportSettings", "ShowDesigner", "True");
    auto tab = newTab(m_number);
    QCOMPARE(tab->rgReport->button(4)->text(), QStringLiteral("Editor"));
    Settings().deleteValue("ReportSettings", "ShowDesigner");
}

void TestReportsTab::enteringReadsTheEstimate()
{
    QVERIFY(m_tab->HasItems());
    QCOMPARE(m_tab->CompanyName(), QStringLiteral("Acme Electrical"));
    QVERIFY(m_tab->TreeView1->findItems("Unit Rates", Qt::MatchExactly | Qt::MatchRecursive).first()->isExpanded());
    QVERIFY(m_tab->ReportData());
}

// The window tells the page what its own recalculation left: the page recalculates on its own
// connection only when something was committed to the estimate since, or when told nothing.
void TestReportsTab::recalculatesOnlyAfterACommit()
{
    Connection& c = m_bench->connection();
    const auto rowZeroVersion = [&] {
        Query q(c, "SELECT RDB$RECORD_VERSION FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 0");
        q.param("E").setAsString(m_number);
        q.open();
        const qint64 version = q.field(0).asInteger();
        c.rollback();
        return version;
    };
    const auto enterAfter = [&](const QString& mark) -> bool {
        m_tab->ReportsTabLeave();
        m_tab->setRecalculated(mark);
        const qint64 before = rowZeroVersion();
        m_tab->ReportsTabEnter();
        return m_tab->ReportData() && rowZeroVersion() != before;
    };
    QVERIFY(!enterAfter(estimateChangeMark(c, m_number)));
    const QString mark = estimateChangeMark(c, m_number);
    c.executeImmediate("UPDATE SECTIONMARKUP SET MCD = MCD WHERE ESTIMATE = '" + m_number + "' AND SECTIONNO = 1");
    c.commit();
    QVERIFY(enterAfter(mark));
    QVERIFY(enterAfter(QString()));
    QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
}

void TestReportsTab::runFromTheToolBarWritesTheReport()
{
    QString chosen;
    m_tab->reportEstimateChosen = [&](const QString& n) { chosen = n; };
    const QString path = m_dir.filePath("rates");
    runTo(*m_tab, "Unit Rates", path);
    QCOMPARE(chosen, m_number);
    const QString text = pdfText(path + ".pdf");
    QVERIFY2(text.contains("Acme Electrical") && text.contains("Section 2: Upper floors"), qPrintable(text));
    QVERIFY2(text.contains("831.35"), qPrintable(text));   // section 1's price without its fixed sum
    // The save dialog offered the estimate's number and the node's text.
    QCOMPARE(Dialogs::shown().first().text, m_dir.filePath(m_number + " Unit Rates"));
}

// Preparing the rates and building the pages grow with the estimate: the wait shows on the main
// window's status bar under the busy cursor, and ends before the save dialog asks the user.
void TestReportsTab::runShowsTheWaitUntilThePagesAreBuilt()
{
    QMainWindow main;
    main.setCentralWidget(m_tab.get());
    const auto giveBack = qScopeGuard([&] { main.takeCentralWidget()->setParent(nullptr); });
    QStringList lines;
    QObject::connect(main.statusBar(), &QStatusBar::messageChanged, &main, [&lines](const QString& text) {
        const QCursor* cursor = QApplication::overrideCursor();
        lines << text + (cursor && cursor->shape() == Qt::WaitCursor ? QStringLiteral(" (busy)") : QString());
    });
    runTo(*m_tab, "Unit Rates", m_dir.filePath("waited"));
    QVERIFY(QFile::exists(m_dir.filePath("waited.pdf")));
    QCOMPARE(lines, (QStringList{QString::fromUtf8(ReportRun::PreparingText) + " (busy)", QString()}));
    QVERIFY(!QApplication::overrideCursor());
}

// The default destination: the built pages in the preview, from a double-click on the report.
void TestReportsTab::screenRunShowsThePreview()
{
    QString previewTitle;
    TestSupport::withModal([&] { clickNode(m_tab->TreeView1, "Markup Summary", 2); },
                           [&](QWidget* preview) {
                               previewTitle = preview->windowTitle();
                               static_cast<QDialog*>(preview)->reject();
                           });
    QVERIFY2(previewTitle.contains("Markup Summary"), qPrintable(previewTitle));
    QCOMPARE(m_tab->report().pages().pageCount(), 1);
    QVERIFY(Dialogs::shown().isEmpty());
}

void TestReportsTab::sectionLimitTypedReachesTheReport()
{
    m_tab->edSection->setFocus();
    QTest::keyClick(m_tab->edSection, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(m_tab->edSection, "2");
    const QString path = m_dir.filePath("material");
    runTo(*m_tab, "Material List", path);
    const QString text = pdfText(path + ".pdf");
    QVERIFY2(text.contains("Section: 2") && text.contains("DL4") && !text.contains("DL2"), qPrintable(text));
}

// A section number no section can have is refused before anything runs, never read as 0 (the
// whole estimate); the box takes the user back with the text selected.
void TestReportsTab::sectionLimitBeyondAnyNumberIsRefused()
{
    m_tab->edSection->setFocus();
    QTest::keyClick(m_tab->edSection, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(m_tab->edSection, "99999999999");
    const QString path = m_dir.filePath("beyond");
    runTo(*m_tab, "Material List", path);
    QCOMPARE(Dialogs::shownTexts(), QStringList{"The section number can be at most 2147483647."});
    QVERIFY(!QFile::exists(path + ".pdf"));
    QCOMPARE(QApplication::focusWidget(), m_tab->edSection);
    QCOMPARE(m_tab->edSection->selectedText(), QString("99999999999"));
    Dialogs::clearScript();
}

void TestReportsTab::groupNodeOnlyExpands()
{
    QTreeWidgetItem* group = m_tab->TreeView1->findItems("Material", Qt::MatchExactly).first();
    QVERIFY(group->isExpanded());
    clickNode(m_tab->TreeView1, "Material", 2);
    QVERIFY(!group->isExpanded());
    QTest::mouseClick(m_tab->atbReport->widgetForAction(m_tab->ActionRunReport), Qt::LeftButton);
    QVERIFY(Dialogs::shown().isEmpty());
}

void TestReportsTab::estimateWithoutLinesHasNoData()
{
    const QString empty = m_bench->nextNumber();
    Estimate estimate(m_bench->connection(), empty);
    estimate.create(Pricing::workedSettings());
    m_bench->connection().commit();
    auto tab = newTab(empty);
    tab->ReportsTabEnter();
    QVERIFY(!tab->HasItems());
    tab->btnReportClick();
    QCOMPARE(Dialogs::shownTexts(), QStringList{ReportsTab::NoDataMessage});
}

// Two windows of the same user on the same estimate: a run in one neither clears nor doubles the
// rows the other prepared.
void TestReportsTab::twoWindowsOfOneUserKeepTheirRows()
{
    auto other = newTab(m_number);
    other->ReportsTabEnter();
    other->ReportData()->CalculateUnitRates();
    runTo(*m_tab, "Unit Rates", m_dir.filePath("first"));
    for (ReportsTab* tab : {m_tab.get(), other.get()}) {
        Query q(tab->ReportData()->dbReport, "SELECT COUNT(*) AS N FROM SOR");
        q.open();
        QCOMPARE(q.field("N").asInteger(), qint64(5));
    }
}

void TestReportsTab::quotationPrintsTheLetterAsWritten()
{
    // The quotation prints the estimator's letter as written, greeting and all, whichever form of
    // salutation is chosen: nothing is added above it.
    Query header(m_bench->connection(), "UPDATE HEADER SET CLIENT_TITLE = 'Mr', CLIENT_FIRST_NAME = 'John', "
                                        "CLIENT_LAST_NAME = 'Smith', LETTER_TEXT = 'Dear John, thank you.' "
                                        "WHERE ESTIMATE = :E");
    header.param("E").setAsString(m_number);
    header.execute();
    m_bench->connection().commit();
    const QString informal = m_dir.filePath("informal");
    runTo(*m_tab, "Quotation", informal);
    QCOMPARE(pdfText(informal + ".pdf").count("Dear"), 1);
    QVERIFY2(pdfText(informal + ".pdf").contains("Dear John, thank you."), qPrintable(pdfText(informal + ".pdf")));
    QTest::mouseClick(m_tab->rgSalutation->button(1), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(m_tab->rgSalutation->button(1)->isChecked());
    const QString formal = m_dir.filePath("formal");
    runTo(*m_tab, "Quotation", formal);
    QCOMPARE(pdfText(formal + ".pdf").count("Dear"), 1);
    QVERIFY(!pdfText(formal + ".pdf").contains("Dear Mr Smith,"));
}

// Unit Rates of the two sections fit one page; with a new page per section the second starts
// its own.
void TestReportsTab::newPagePerSectionBreaksAfterEachSectionHeader()
{
    runTo(*m_tab, "Unit Rates", m_dir.filePath("together"));
    QCOMPARE(m_tab->report().pages().pageCount(), 1);
    QTest::mouseClick(m_tab->cbNewPage, Qt::LeftButton, {}, QPoint(4, m_tab->cbNewPage->height() / 2));
    QVERIFY(m_tab->cbNewPage->isChecked());
    runTo(*m_tab, "Unit Rates", m_dir.filePath("apart"));
    QCOMPARE(m_tab->report().pages().pageCount(), 2);
    // The material lists break per supplier, not per section.
    runTo(*m_tab, "Material List", m_dir.filePath("material"));
    QCOMPARE(m_tab->report().pages().pageCount(), 1);
}

// The invoice dialog opens within the run; its figures reach the report.
void TestReportsTab::invoiceRunTakesTheDialogsFigures()
{
    m_bench->connection().executeImmediate("UPDATE DEFAULTS SET VATRATE = 20, INVOICENO = 500, AUTOINVOICENO = 1");
    m_bench->connection().commit();
    const QString path = m_dir.filePath("invoice");
    TestSupport::withModal([&] { runTo(*m_tab, "Invoice", path); },
                           [](QWidget* modal) {
                               auto* dialog = qobject_cast<TfrmInvoice*>(modal);
                               QVERIFY(dialog);
                               dialog->edOrderNo->setFocus();
                               QTest::keyClicks(dialog->edOrderNo, "PO-77");
                               QTest::mouseClick(dialog->findChild<QPushButton*>("btnUpdate"), Qt::LeftButton);
                           });
    const QString text = pdfText(path + ".pdf");
    QVERIFY2(text.contains("Invoice 500") && text.contains("PO-77"), qPrintable(text + Dialogs::shownTexts().join(" / ")));
    // The net amount is the estimate's price.
    QVERIFY2(text.contains("3,748.87") && text.contains("749.77") && text.contains("4,498.64"), qPrintable(text));
}

void TestReportsTab::layoutDialogChangesTheTabsLayout()
{
    TestSupport::withModal(
        [&] { QTest::mouseClick(m_tab->atbReport->widgetForAction(m_tab->ActionReportLayout), Qt::LeftButton); },
        [](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmReportLayout*>(modal);
            QVERIFY(dialog);
            dialog->edMarginTop->setFocus();
            QTest::keyClick(dialog->edMarginTop, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dialog->edMarginTop, "10");
            dialog->close();   // the close box
        });
    QCOMPARE(m_tab->layoutSettings().marginTop, 28);
}

void TestReportsTab::emailGoesToTheClientForRatesOnly_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("toClient");
    QTest::newRow("unit rates") << "Unit Rates - Item Only" << true;
    QTest::newRow("assembly rates") << "Assembly Qty Only" << true;
    QTest::newRow("section rates") << "Section Rates" << true;
    QTest::newRow("material list") << "Material List Without Cost" << false;
    QTest::newRow("markup") << "Markup Summary" << false;
}

void TestReportsTab::emailGoesToTheClientForRatesOnly()
{
    QFETCH(QString, node);
    QFETCH(bool, toClient);
    Query header(m_bench->connection(), "UPDATE HEADER SET CLIENT_EMAIL = 'buyer@example.com' WHERE ESTIMATE = :E");
    header.param("E").setAsString(m_number);
    header.execute();
    m_bench->connection().commit();
    const MailRecorder mail{QDir(m_dir.path())};

    clickNode(m_tab->TreeView1, node);
    m_tab->rgReport->button(3)->click();   // Email
    const QString path = m_dir.filePath("mailed");
    Dialogs::queueAnswer(QStringList{path, ReportExport::filterDescription(ExportFormat::Pdf)});
    QTest::mouseClick(m_tab->atbReport->widgetForAction(m_tab->ActionRunReport), Qt::LeftButton);
    const QStringList args = mail.arguments();
    QCOMPARE(args.contains("buyer@example.com"), toClient);
    QVERIFY(args.contains(path + ".pdf"));
}

// No mail client answers the mail command: the run says so in a line, names the file that keeps
// the command's answer, and where the written report is kept.
void TestReportsTab::emailThatNoMailClientTakesIsToldAndTheFileKept()
{
    const QString said = QStringLiteral("xdg-email: no method available for opening 'mailto:?attach=quote.pdf'");
    const MailRecorder mail{QDir(m_dir.path()), 3, said};
    clickNode(m_tab->TreeView1, "Markup Summary");
    m_tab->rgReport->button(3)->click();   // Email
    const QString path = m_dir.filePath("unsent");
    Dialogs::queueAnswer(QStringList{path, ReportExport::filterDescription(ExportFormat::Pdf)});
    QTest::mouseClick(m_tab->atbReport->widgetForAction(m_tab->ActionRunReport), Qt::LeftButton);
    QVERIFY(mail.arguments().contains(path + ".pdf"));
    const QStringList shown = MailRecorder::messagesShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first(), "MAPI Information:2 :General MAPI failure\rNo mail client is set up on this computer: "
                            "xdg-email found no program to write the mail with.\rWhat the mail command answered is in "
                            "the file " + MailRecorder::answerFileNamedIn(shown.first()) + ".\rThe file " + path + ".pdf is kept.");
    QCOMPARE(MailRecorder::answerIn(shown.first()), said);
    QVERIFY(QFile::exists(path + ".pdf"));
}

void TestReportsTab::leavingFreesTheReportData()
{
    m_tab->ReportsTabLeave();
    QVERIFY(!m_tab->ReportData());
    m_tab->ReportsTabEnter();
    QVERIFY(m_tab->ReportData());
}

void TestReportsTab::switchReportEstimate_data()
{
    QTest::addColumn<QString>("reportEstimate");
    QTest::addColumn<QStringList>("open");   // estimate numbers of the open windows, last to first
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("reportEstimateAfter");
    QTest::addColumn<QStringList>("reopen");
    QTest::newRow("one window") << "E1" << QStringList{"E2"} << true << "E1" << QStringList{};
    QTest::newRow("no report estimate yet") << "" << QStringList{"E2", "E1"} << true << ""
                                            << QStringList{};
    QTest::newRow("this is the report estimate") << "E2" << QStringList{"E2", "E1"} << true << "E2"
                                                 << QStringList{};
    QTest::newRow("another one: reopen, this last")
        << "E1" << QStringList{"E3", "E2", "E1"} << false << "E2"
        << QStringList{"E3", "E1", "E2"};
}

void TestReportsTab::switchReportEstimate()
{
    QFETCH(QString, reportEstimate);
    QFETCH(QStringList, open);
    QFETCH(bool, enter);
    QFETCH(QString, reportEstimateAfter);
    QFETCH(QStringList, reopen);
    QStringList list{"stale"};
    QCOMPARE(ReportsTab::SwitchReportEstimate("E2", reportEstimate, open, list), enter);
    QCOMPARE(reportEstimate, reportEstimateAfter);
    if (!enter)
        QCOMPARE(list, reopen);
}

QTEST_MAIN(TestReportsTab)
#include "test_reports_tab.moc"
