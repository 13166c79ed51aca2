// The charts window and the totals module's chart rows against a real database, offscreen: the
// rows and captions each refresh reads, a failing refresh that leaves no transaction open, titles,
// slices, bars, the window's placement and settings, Save as SVG and Print in landscape.
#include "PricingFixture.h"
#include "TestSupport.h"

#include "data/DbError.h"
#include "data/DisplayFormat.h"
#include "data/Query.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmCharts.h"
#include "platform/Dialogs.h"
#include "platform/FirebirdEnvironment.h"
#include "platform/Settings.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QAbstractBarSeries>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QRegularExpression>
#include <QtTest>

using namespace Pricing;

namespace {

// Exercises the charts window and the totals module against a Firebird database opened through one
// shared Workbench. Each test builds and commits its own estimate with createEstimate and opens a
// TDataModuleTotal on it. It then refreshes the charts directly, through RefreshChart or
// RefreshCharts, or lets the window's activation refresh them through its callback. Results are
// read back from the CHART table, the module's queries, and the charts' titles, series, legends
// and drawn pixels. init scripts the dialogs and clears settings before each test, and cleanup
// rolls back whatever the bench left pending, so no test sees another's uncommitted work.
Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// Every CHART row is keyed by user as well as estimate, so the windows are built for this user and
// chartDescriptions filters on it.
const QString User = QStringLiteral("CHART_USER");

// Sorted by description, so the comparison does not depend on insertion order. A row written twice
// shows twice, which lets the two-round refresh prove that a refresh replaces the rows instead of
// adding to them.
QStringList chartDescriptions(Connection& db, const QString& estimate)
{
    Query q(db, "SELECT DESCRIPTION FROM CHART WHERE ESTIMATE = :E AND USERID = :U ORDER BY DESCRIPTION");
    q.param("E").setAsString(estimate);
    q.param("U").setAsString(User);
    q.open();
    QStringList names;
    for (; !q.eof(); q.next())
        names << q.field("DESCRIPTION").asString();
    return names;
}

// Rewinds first, so a query that an earlier read left at eof is read whole; it ends at eof again.
// Sorting makes the result independent of the query's own ORDER BY.
QStringList column(Query& q, const QString& name)
{
    QStringList values;
    for (q.first(); !q.eof(); q.next())
        values << q.field(name).asString();
    values.sort();
    return values;
}

// A legend entry as it reads: its lines joined by a blank.
QString legendText(QLegendMarker* marker)
{
    // Legend labels separate their lines with "<br>". legendsShowEveryEntryWhole turns it into a
    // newline instead, to match the text as drawn.
    return marker->label().replace(QStringLiteral("<br>"), QStringLiteral(" "));
}

// What the legend says of each slice of a pie.
QStringList sliceLabels(QChart* chart)
{
    QStringList labels;
    // One entry per legend marker, in the legend's order, which is the slice order.
    for (QLegendMarker* marker : chart->legend()->markers())
        labels << legendText(marker);
    return labels;
}

// The texts the chart's scene shows, as drawn (a text cut for want of room ends in "...").
QStringList shownTexts(QChartView* view)
{
    QStringList texts;
    // The scene holds both kinds of text item, so both are cast for. Hidden items are skipped, so
    // a text the chart hid does not count as shown.
    for (QGraphicsItem* item : view->scene()->items()) {
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            texts << text->toPlainText();
        else if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item); simple && simple->isVisible())
            texts << simple->text();
    }
    return texts;
}

}

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TestCharts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refreshWritesTheCaptionedRowsAndOpensBothQueries();
    void failingRefreshRollsBackAndRaises();
    void pieSlices_data();
    void pieSlices();
    void refreshTitlesAndFillsEveryChart();
    void noTotalsClearsEverything();
    void activationRefreshesForTheActiveWindow();
    void placementIsClampedToTheWorkArea_data();
    void placementIsClampedToTheWorkArea();
    void closingHidesAndKeepsTheSettings();
    void saveWritesSvgUnderTheProposedName_data();
    void saveWritesSvgUnderTheProposedName();
    void saveThatCannotWriteIsReported();
    void printsInLandscapeAndRestoresTheOrientation();
    void printWithoutAPrinterIsReported();
    void barChartsFollowTheMarkupRows();
    void legendsShowEveryEntryWhole();
    void onlyWideSlicesCarryTheirPercentage();
    void everyBarStandsOutFromThePlot();
    void selectedSectionMarksItsBarsAsMoney();
    void barAxesMarkedAsMoney();
    void selectedSectionMarksStandClearOfOtherBars();

private:
    // Sections 1 "Ground floor" (material, fitting and commissioning, no maintenance) and 2
    // "Roof" (three copies, material and fitting); a dispersed cost of the whole estimate and a
    // fixed sum; committed.
    QString createEstimate();
    // Only sets the estimate number; nothing is opened, so each test opens the markup query itself
    // where it needs a current row.
    std::unique_ptr<TDataModuleTotal> module(const QString& estimate);
    // The callback returns the captured pointer; with the default nullptr, activating the window
    // finds no module to chart.
    std::unique_ptr<TfrmCharts> window(TDataModuleTotal* active = nullptr);
    // A window of 640 x 480 with the charts of the module read.
    std::unique_ptr<TfrmCharts> filledWindow(TDataModuleTotal& dm);
    // The selected section's chart of markup row `row`, drawn in a window of `size`: the picture,
    // where its plot lies in it, and where each bar is drawn.
    struct DrawnSection {
        // Owns the window, so view and the chart's marks stay valid for as long as the struct
        // lives.
        std::unique_ptr<TfrmCharts> charts;
        QChartView* view = nullptr;
        // RGB32 so each pixel compares exactly with a bar set's QRgb.
        QImage drawn;
        // The plot area in the view's coordinates, the same space as drawn.
        QRect plot;
        // One rectangle per bar set, in series order. A set whose colour is nowhere in the plot
        // leaves an empty rectangle.
        QList<QRect> bars;
    };
    DrawnSection drawnSelectedSection(TDataModuleTotal& dm, int row, QSize size);

    // Made once in initTestCase and shared by every test. m_exports is the export folder each
    // window proposes saves in.
    std::unique_ptr<Workbench> m_bench;
    QTemporaryDir m_exports;
};

void TestCharts::initTestCase()
{
    // The Firebird environment is set up before the Workbench opens its connection.
    setupFirebirdEnvironment(TestSupport::binDir());
    m_bench = std::make_unique<Workbench>(QStringLiteral("CH"));
}

void TestCharts::init()
{
    // Dialogs are scripted, so a save or message dialog neither blocks nor needs a user, and
    // Dialogs::shown records what each one said. Clearing the settings makes every window start
    // from the default bounds and first page.
    TestSupport::scriptDialogs();
    TestSupport::clearSettings();
}

void TestCharts::cleanup()
{
    // Leaves only committed estimates behind, so a test that fails halfway does not leak its work
    // into the next.
    m_bench->rollbackPending();
}

QString TestCharts::createEstimate()
{
    // nextNumber gives each test its own estimate, so CHART rows of earlier tests never mix in.
    Estimate estimate(m_bench->connection(), m_bench->nextNumber());
    Pricing::Settings s;
    s.mcd = dec("2.5");
    s.comRate = Money(30);
    s.labRate.fill(Money(40));
    s.labMarkup.fill(Money(25));
    s.matMarkup.fill(Money(10));
    estimate.create(s);
    // Section 2 is counted three times, so its items are multiplied by 3 in the section totals.
    estimate.addSection(1, 1, QStringLiteral("Ground floor"));
    estimate.addSection(2, 3, QStringLiteral("Roof"));
    Item line;
    line.qty = Money(4);
    line.cost = Money(250);
    line.fit = dec("2.5");
    line.com = dec("0.5");
    // The ground-floor line comes to 4 x 250 = 1,000.00 of material and 2.5 x 4 x 40 = 400.00 of
    // time, the figures the selected-section test lists for row 1.
    estimate.insertItem(line);
    Item roof;
    roof.section = 2;
    roof.sectionQty = 3;
    roof.qty = Money(2);
    roof.cost = Money(80);
    roof.fit = Money(1);
    estimate.insertItem(roof);
    // Section 0 is the whole estimate, so the prelim and the fixed sum belong to no single floor.
    estimate.addPrelim(0, "A", Money(), Money(150));
    estimate.addPsum(0, Money(500));
    // Totals are recalculated before the commit, so the markup rows the module reads carry them;
    // the commit keeps them past cleanup's rollback.
    estimate.recalc();
    m_bench->connection().commit();
    return estimate.number();
}

std::unique_ptr<TDataModuleTotal> TestCharts::module(const QString& estimate)
{
    auto dm = std::make_unique<TDataModuleTotal>(m_bench->params());
    dm->EstimateNo = estimate;
    return dm;
}

std::unique_ptr<TfrmCharts> TestCharts::window(TDataModuleTotal* active)
{
    // The user keys the CHART rows, the folder is where Save proposes its file, and the lambda
    // tells the window which module is active.
    return std::make_unique<TfrmCharts>(User, m_exports.path(), [active] { return active; });
}

std::unique_ptr<TfrmCharts> TestCharts::filledWindow(TDataModuleTotal& dm)
{
    // The markup query is opened before the refresh because the bar charts follow its current row.
    // The window is sized before the refresh, so the charts are laid out at a known size.
    dm.OpenMarkup();
    auto charts = window();
    charts->resize(640, 480);
    charts->RefreshCharts(&dm);
    return charts;
}

TestCharts::DrawnSection TestCharts::drawnSelectedSection(TDataModuleTotal& dm, int row, QSize size)
{
    DrawnSection d;
    dm.OpenMarkup();
    // Record 1 is the ground floor and record 2 the roof; the selected-section page charts
    // whichever row is current.
    dm.qryMarkup.setRecNo(row);
    d.charts = window();
    d.charts->resize(size);
    d.charts->RefreshCharts(&dm);
    d.charts->PageControl1->setCurrentIndex(TfrmCharts::SelectedSectionPage);
    d.view = qobject_cast<QChartView*>(d.charts->PageControl1->currentWidget());
    // Lets the page switch and layout happen before the view is grabbed; otherwise the plot area
    // and the drawn picture could disagree.
    QCoreApplication::processEvents();
    d.drawn = d.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QChart* chart = d.view->chart();
    // The plot area is in chart coordinates, so it goes to the scene and then to the view to match
    // the grabbed image.
    d.plot = d.view->mapFromScene(chart->mapToScene(chart->plotArea())).boundingRect();
    // Each bar is located as the union of the plot pixels drawn exactly in its set's colour.
    // everyBarStandsOutFromThePlot checks that each colour is actually found.
    for (QBarSet* set : static_cast<QAbstractBarSeries*>(chart->series().value(0))->barSets()) {
        const QRgb colour = set->color().rgb();
        QRect found;
        for (int y = d.plot.top(); y <= d.plot.bottom(); ++y) {
            for (int x = d.plot.left(); x <= d.plot.right(); ++x) {
                if (d.drawn.pixel(x, y) == colour)
                    found |= QRect(x, y, 1, 1);
            }
        }
        d.bars << found;
    }
    return d;
}

// Refreshing twice must leave the same fourteen CHART rows, so a refresh deletes its earlier rows
// first. qryChart holds the nine cost and uplift rows the pies use, and qryChartMatLab the three
// Mat & Time rows. Additional % and Non Dispersed Cost are stored but in neither query.
void TestCharts::refreshWritesTheCaptionedRowsAndOpensBothQueries()
{
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    for (int round = 0; round < 2; ++round)
        dm->RefreshChart(User);
    QCOMPARE(chartDescriptions(m_bench->connection(), estimate),
             QStringList({"Additional %", "Com Cost", "Com Uplift", "Dispersed Cost", "Maint Cost", "Maint Uplift",
                          "Mat & Time Cost", "Mat & Time Dispersed Cost", "Mat & Time Uplift", "Material Cost",
                          "Material Uplift", "Non Dispersed Cost", "Time Cost", "Time Uplift"}));
    QCOMPARE(column(dm->qryChart, "DESCRIPTION"),
             QStringList({"Com Cost", "Com Uplift", "Dispersed Cost", "Maint Cost", "Maint Uplift", "Material Cost",
                          "Material Uplift", "Time Cost", "Time Uplift"}));
    QCOMPARE(column(dm->qryChartMatLab, "DESCRIPTION"),
             QStringList({"Mat & Time Cost", "Mat & Time Dispersed Cost", "Mat & Time Uplift"}));
}

// The module's next commit (of a mark-up change) must not commit half of a failed refresh.
void TestCharts::failingRefreshRollsBackAndRaises()
{
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    dm->RefreshChart(User);
    const QStringList before = chartDescriptions(m_bench->connection(), estimate);
    // Removing the whole-estimate markup row, and committing it, makes the next refresh fail
    // inside its database work.
    Query drop(m_bench->connection(), "DELETE FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 0");
    drop.param("E").setAsString(estimate);
    drop.execute();
    m_bench->connection().commit();

    auto charts = window();
    QVERIFY_THROWS_EXCEPTION(DbError, charts->RefreshCharts(dm.get()));
    // No transaction is left open on the module's database, and the CHART rows are as the good
    // refresh left them. The Cost page keeps its title but has no series.
    QVERIFY(!dm->dbEstimate.inTransaction());
    QCOMPARE(chartDescriptions(m_bench->connection(), estimate), before);
    QCOMPARE(charts->chart(TfrmCharts::CostPage)->title(), estimate + " Cost % Split");
    QVERIFY(charts->chart(TfrmCharts::CostPage)->series().isEmpty());
}

void TestCharts::pieSlices_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QStringList>("labels");
    // Worked case: 0.5, 98, 0.4 and 1.1 total 100. The two under 1 % join into "Other 0.9 %", put
    // last, while the rest keep their input order. 99 and 1 show that exactly 1 % is not gathered.
    // 40 and 10 make the total 50, hence 80 % and 20 %.
    QTest::newRow("all above 1 %") << QList<double>{300, 100} << QStringList{"V0 75.0 %", "V1 25.0 %"};
    QTest::newRow("small ones gathered after the others")
        << QList<double>{0.5, 98, 0.4, 1.1} << QStringList{"V1 98.0 %", "V3 1.1 %", "Other 0.9 %"};
    QTest::newRow("exactly 1 % stands alone") << QList<double>{99, 1} << QStringList{"V0 99.0 %", "V1 1.0 %"};
    QTest::newRow("0 and negative left out of slices and total")
        << QList<double>{0, -50, 40, 10} << QStringList{"V2 80.0 %", "V3 20.0 %"};
    QTest::newRow("nothing above 0") << QList<double>{0, -1} << QStringList{};
}

void TestCharts::pieSlices()
{
    QFETCH(QList<double>, values);
    QFETCH(QStringList, labels);
    // pieSlices is static, so the grouping is checked without a window or database. Each input is
    // labelled V and its index.
    QList<TfrmCharts::Slice> input;
    for (int i = 0; i < values.size(); ++i)
        input.append({QStringLiteral("V%1").arg(i), values[i]});
    QStringList got;
    for (const TfrmCharts::Slice& s : TfrmCharts::pieSlices(input))
        got << s.label;
    QCOMPARE(got, labels);
}

void TestCharts::refreshTitlesAndFillsEveryChart()
{
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    dm->OpenMarkup();
    // Set before the refresh; the last assertion checks that the refresh leaves the markup row
    // where it was.
    dm->qryMarkup.setRecNo(2);   // the Markup tab shows the roof
    auto charts = window();
    charts->RefreshCharts(dm.get());

    // Indexed by page, so the order must be the page order: MatLab, Uplift, Cost, Breakdown,
    // Selected Section.
    const QStringList titles = {" Material / Time Cost & Uplift % Split", " Uplift % Split", " Cost % Split",
                                " Estimate Breakdown", " Selected Section"};
    for (int page = 0; page < TfrmCharts::PageCount; ++page)
        QCOMPARE(charts->chart(page)->title(), estimate + titles[page]);
    // "&&" is how a tab shows a literal ampersand; a single "&" would mark a shortcut key.
    QCOMPARE(charts->PageControl1->tabText(TfrmCharts::MatLabPage), QStringLiteral("Mat/Time Cost && Uplift %"));

    // Costs: no maintenance, so no slice for it; every label carries its percentage.
    const QStringList costs = sliceLabels(charts->chart(TfrmCharts::CostPage));
    // Material, time, com and dispersed; each label must end in a one-decimal percentage.
    QCOMPARE(costs.size(), 4);
    for (const char* prefix : {"Material Cost ", "Time Cost ", "Com Cost ", "Dispersed Cost "})
        QVERIFY2(costs.filter(QRegularExpression("^" + QRegularExpression::escape(QString::fromLatin1(prefix)) + "\\d+\\.\\d %$")).size() == 1,
                 qPrintable(costs.join(", ")));
    QCOMPARE(sliceLabels(charts->chart(TfrmCharts::MatLabPage)).size(), 3);

    // One stacked bar per row, labelled with its name; the current row alone on the last page.
    auto* breakdown = static_cast<QAbstractBarSeries*>(charts->chart(TfrmCharts::BreakdownPage)->series().value(0));
    QVERIFY(breakdown);
    QCOMPARE(breakdown->count(), 7);
    QCOMPARE(breakdown->barSets().at(0)->label(), QStringLiteral("Mat Cost"));
    auto* names = static_cast<QBarCategoryAxis*>(charts->chart(TfrmCharts::BreakdownPage)->axes(Qt::Vertical).value(0));
    // The categories are the markup rows in order, so index 2 of each bar set is the roof.
    QCOMPARE(names->categories(), QStringList({" ALL SECTIONS", "Ground floor", "Roof"}));
    QCOMPARE(breakdown->barSets().at(0)->at(2), 480.0);   // 2 x 80 x 3 copies
    auto* selected = static_cast<QAbstractBarSeries*>(charts->chart(TfrmCharts::SelectedSectionPage)->series().value(0));
    QCOMPARE(selected->barSets().at(0)->count(), 1);
    QCOMPARE(selected->barSets().at(0)->at(0), 480.0);
    // The marks are the amounts on the selected-section page, one per bar set.
    QCOMPARE(charts->barMarks().size(), 7);   // every bar marked with its amount
    QCOMPARE(charts->barMarks().at(0)->text(), QStringLiteral("480.00"));
    QCOMPARE(dm->qryMarkup.recNo(), 2);
}

void TestCharts::noTotalsClearsEverything()
{
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    dm->OpenMarkup();
    auto charts = window();
    charts->RefreshCharts(dm.get());
    // Refreshing with no module after a filled refresh must strip every page of title, series and
    // axes.
    charts->RefreshCharts(nullptr);
    for (int page = 0; page < TfrmCharts::PageCount; ++page) {
        QVERIFY(charts->chart(page)->title().isEmpty());
        QVERIFY(charts->chart(page)->series().isEmpty());
        QVERIFY(charts->chart(page)->axes().isEmpty());
    }
}

void TestCharts::activationRefreshesForTheActiveWindow()
{
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    dm->OpenMarkup();
    // frmCharts is the global handle. The window's activation asks the lambda for the module and
    // refreshes from it.
    frmCharts = new TfrmCharts(User, m_exports.path(), [&dm] { return dm.get(); });
    frmCharts->show();
    QVERIFY(TestSupport::activate(frmCharts));
    QCOMPARE(frmCharts->chart(TfrmCharts::UpliftPage)->title(), estimate + " Uplift % Split");
    QVERIFY(!frmCharts->chart(TfrmCharts::UpliftPage)->series().isEmpty());
    delete frmCharts;
    // Deleting the window clears the handle, and the module's chart query is found closed
    // afterwards.
    QVERIFY(frmCharts.isNull());
    QVERIFY(!dm->qryChart.active());
}

void TestCharts::placementIsClampedToTheWorkArea_data()
{
    QTest::addColumn<QRect>("remembered");
    QTest::addColumn<QRect>("placed");
    const QRect workArea(0, 0, 1024, 700);
    // The work area is 1024 x 700. 600 + 800 passes its right edge, so the width is cut to 424. A
    // start of -50, -30 moves to 0, 0 and loses as much width and height: 350 x 270. A rectangle
    // wholly outside falls back to 580 x 460 centred: (1024 - 580) / 2 = 222 and (700 - 460) / 2 =
    // 120.
    QTest::newRow("defaults") << QRect(20, 20, 580, 460) << QRect(20, 20, 580, 460);
    QTest::newRow("right edge beyond the screen") << QRect(600, 100, 800, 400) << QRect(600, 100, 424, 400);
    QTest::newRow("left and top beyond") << QRect(-50, -30, 400, 300) << QRect(0, 0, 350, 270);
    QTest::newRow("entirely off the screen") << QRect(2000, 2000, 400, 300) << QRect(222, 120, 580, 460);
}

void TestCharts::placementIsClampedToTheWorkArea()
{
    QFETCH(QRect, remembered);
    QFETCH(QRect, placed);
    // Bounds keep left, top, right and bottom, so geometry 20, 20, 580 x 460 is Bounds 20, 20,
    // 600, 480.
    QCOMPARE(TfrmCharts::placement(Bounds::fromGeometry(remembered), QRect(0, 0, 1024, 700)).toGeometry(), placed);
}

void TestCharts::closingHidesAndKeepsTheSettings()
{
    {
        auto charts = window();
        // The defaults, because init cleared the settings.
        QCOMPARE(charts->RememberedBounds, Bounds({20, 20, 600, 480}));
        QCOMPARE(charts->PageControl1->currentIndex(), 0);
        charts->show();
        QVERIFY(QTest::qWaitForWindowExposed(charts.get()));
        // From 40, 50, 500 x 400 the saved right and bottom are 540 and 450.
        charts->setGeometry(40, 50, 500, 400);
        charts->PageControl1->setCurrentIndex(TfrmCharts::BreakdownPage);
        // Close succeeds but only hides the window; the bounds and page are written when the
        // window is closed or destroyed. The next window built reads them back.
        QVERIFY(charts->close());
        QVERIFY(charts->isHidden());
    }
    // The global Settings, not the Pricing one used for markup.
    const ::Settings settings;
    QCOMPARE(settings.readInteger("FormSize", "frmChartLeft", 0), 40);
    QCOMPARE(settings.readInteger("FormSize", "frmChartTop", 0), 50);
    QCOMPARE(settings.readInteger("FormSize", "frmChartRight", 0), 540);
    QCOMPARE(settings.readInteger("FormSize", "frmChartBottom", 0), 450);
    QCOMPARE(settings.readInteger("FormSize", "frmChartActivePage", 0), 3);
    auto again = window();
    QCOMPARE(again->RememberedBounds, Bounds({40, 50, 540, 450}));
    QCOMPARE(again->PageControl1->currentIndex(), 3);
}

void TestCharts::saveWritesSvgUnderTheProposedName_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("suffix");
    // The page index is the tab index; each suffix follows the estimate number in the proposed
    // name.
    QTest::newRow("material and time") << 0 << " Cost Uplift Split.svg";
    QTest::newRow("uplift") << 1 << " Uplift Split.svg";
    QTest::newRow("cost") << 2 << " Cost Split.svg";
    QTest::newRow("breakdown") << 3 << " Breakdown.svg";
    QTest::newRow("selected section") << 4 << " Selected Section.svg";
}

void TestCharts::saveWritesSvgUnderTheProposedName()
{
    QFETCH(int, page);
    QFETCH(QString, suffix);
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    auto charts = filledWindow(*dm);
    charts->PageControl1->setCurrentIndex(page);
    const QString target = m_exports.filePath(QStringLiteral("chosen %1.svg").arg(page));
    // The scripted dialog answers with target instead of the proposed name, so the file is looked
    // for at target. The dialog's text holds the name that was proposed.
    Dialogs::queueAnswer(target);
    QTest::mouseClick(charts->btnSave, Qt::LeftButton);
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::shown().at(0).text, m_exports.path() + '/' + estimate + suffix);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    QVERIFY(svg.contains("<svg"));
    // The title starts with the estimate number, so finding it shows the title was written.
    QVERIFY(svg.contains(estimate.toUtf8()));   // the title
}

void TestCharts::saveThatCannotWriteIsReported()
{
    auto charts = window();
    charts->resize(400, 300);
    // The folder does not exist, so writing must fail. The window is unfilled, showing that save
    // is tried even without charts.
    const QString target = m_exports.filePath(QStringLiteral("no such folder/chart.svg"));
    Dialogs::queueAnswer(target);
    QTest::mouseClick(charts->btnSave, Qt::LeftButton);
    const QStringList texts = Dialogs::shownTexts();
    // The first text is the save dialog's proposal and the second is the failure report.
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts.at(1).startsWith("The chart could not be saved to " + target), qPrintable(texts.at(1)));
    QVERIFY(!QFile::exists(target));
}

void TestCharts::printsInLandscapeAndRestoresTheOrientation()
{
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    auto charts = filledWindow(*dm);
    const QString pdf = m_exports.filePath(QStringLiteral("printed.pdf"));
    charts->printer().setOutputFormat(QPrinter::PdfFormat);
    charts->printer().setOutputFileName(pdf);
    // Started in portrait, so the landscape page in the PDF comes from Print itself; the
    // orientation is then checked as restored.
    charts->printer().setPageOrientation(QPageLayout::Portrait);
    QTest::mouseClick(charts->btnPrint, Qt::LeftButton);
    QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    QCOMPARE(charts->printer().pageLayout().orientation(), QPageLayout::Portrait);

    QProcess info;
    // pdfinfo has to be on the path. A wider than tall page size shows landscape.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+)").match(out);
    QVERIFY2(size.hasMatch(), qPrintable(out));
    QVERIFY2(size.captured(1).toDouble() > size.captured(2).toDouble(), qPrintable(out));
}

void TestCharts::printWithoutAPrinterIsReported()
{
    auto charts = window();
    charts->printer().setOutputFormat(QPrinter::PdfFormat);
    // A PDF printer with no file name counts as no printer, and the single message must say so.
    charts->printer().setOutputFileName({});
    QTest::mouseClick(charts->btnPrint, Qt::LeftButton);
    QCOMPARE(Dialogs::shownTexts(), QStringList{"No printer is available to print the chart on."});
}

// The Markup tab moves through the sections and changes their figures; the two bar charts
// follow without the charts window being activated again.
void TestCharts::barChartsFollowTheMarkupRows()
{
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    auto charts = filledWindow(*dm);
    // An empty list while the page has no axis, so QTRY_COMPARE can keep polling.
    const auto selectedSection = [&] {
        auto* axis = static_cast<QBarCategoryAxis*>(charts->chart(TfrmCharts::SelectedSectionPage)->axes(Qt::Horizontal).value(0));
        return axis ? axis->categories() : QStringList();
    };
    // Bar set 1 is the material uplift and index 2 the roof; -1 while there is no series.
    const auto roofMaterialUplift = [&] {
        auto* series = static_cast<QAbstractBarSeries*>(charts->chart(TfrmCharts::BreakdownPage)->series().value(0));
        return series ? series->barSets().at(1)->at(2) : -1.0;
    };
    QCOMPARE(selectedSection(), QStringList{" ALL SECTIONS"});
    dm->qryMarkup.setRecNo(1);
    // QTRY_COMPARE polls because the charts follow the row change through events, not at once.
    QTRY_COMPARE(selectedSection(), QStringList{"Ground floor"});

    const double before = roofMaterialUplift();
    // Changing the roof's material markup to 50 changes its stored uplift. Reopening the markup
    // and returning to row 2 is what the charts must follow.
    dm->SetMaterialMarkup(SectionRef::listed(dm->qryMarkup, 2), Money(50), 1);
    dm->OpenMarkup();
    dm->qryMarkup.setRecNo(2);
    double stored = 0;
    {
        // RowScope reads row 2 and then puts the cursor back, so the read itself does not move the
        // selected section.
        const RowScope roof(dm->qryMarkup, 2);
        stored = dm->qryMarkup.field("TOTALMATUPLIFT").asMoney().toDouble();
    }
    QVERIFY(stored != before);
    QTRY_COMPARE(roofMaterialUplift(), stored);
    QTRY_COMPARE(selectedSection(), QStringList{"Roof"});
    // The window was never shown, so it cannot have been refreshed by activation.
    QVERIFY(!charts->isActiveWindow());
}

// Legends stand beside their charts, every entry whole: the bars' seven names and each slice's
// description with its percentage.
void TestCharts::legendsShowEveryEntryWhole()
{
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    dm->OpenMarkup();
    auto charts = window(dm.get());
    charts->show();
    // The refresh happens in activation, at the window's first size; a legend sized for another
    // size could elide entries.
    QVERIFY(TestSupport::activate(charts.get()));   // the activation reads the charts, at the window's first size
    for (int page = 0; page < TfrmCharts::PageCount; ++page) {
        charts->PageControl1->setCurrentIndex(page);
        auto* view = qobject_cast<QChartView*>(charts->PageControl1->widget(page));
        QCoreApplication::processEvents();
        const QStringList shown = shownTexts(view);
        QStringList entries;
        for (QLegendMarker* marker : view->chart()->legend()->markers())
            entries << marker->label().replace(QStringLiteral("<br>"), QStringLiteral("\n"));
        QVERIFY(!entries.isEmpty());
        for (const QString& entry : entries)
            QVERIFY2(shown.contains(entry), qPrintable(QStringLiteral("page %1: \"%2\" not whole in %3").arg(page).arg(entry, shown.join(" | "))));
    }
}

// A slice is marked with its percentage only where it is wide enough for the mark to stand clear
// of its neighbours' marks; the legend names every slice with its percentage.
void TestCharts::onlyWideSlicesCarryTheirPercentage()
{
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    auto charts = filledWindow(*dm);
    for (int page : {TfrmCharts::MatLabPage, TfrmCharts::UpliftPage, TfrmCharts::CostPage}) {
        auto* pie = static_cast<QPieSeries*>(charts->chart(page)->series().value(0));
        QVERIFY(pie && pie->count() > 0);
        const QList<QLegendMarker*> legend = charts->chart(page)->legend()->markers(pie);
        double previousMarked = -1;
        for (int i = 0; i < pie->count(); ++i) {
            QPieSlice* slice = pie->slices().at(i);
            // Each slice label is its percentage alone, and the legend entry at the same index
            // ends with it.
            QVERIFY2(QRegularExpression("^\\d+\\.\\d %$").match(slice->label()).hasMatch(), qPrintable(slice->label()));
            QVERIFY(legendText(legend.at(i)).endsWith(u' ' + slice->label()));
            // percentage() is a fraction, so 0.1 means 10 %. The angles are in degrees, so 36 is a
            // tenth of the circle; only marked slices count toward the spacing.
            QCOMPARE(slice->isLabelVisible(), slice->percentage() >= 0.1);
            if (slice->isLabelVisible()) {
                // Marks of neighbouring slices stand at least a tenth of the circle apart.
                const double middle = slice->startAngle() + slice->angleSpan() / 2;
                if (previousMarked >= 0)
                    QVERIFY(middle - previousMarked >= 36 - 1e-9);
                previousMarked = middle;
            }
        }
    }
}

// The amounts along both bar charts' axes read as money does on the Markup tab ("1,000.00", not
// "1000.0" or "1367.3").
void TestCharts::barAxesMarkedAsMoney()
{
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    dm->OpenMarkup();
    dm->qryMarkup.setRecNo(1);
    auto charts = window();
    // The size the window first opens at, where the axes have the least room.
    charts->resize(580, 460);   // as the window first opens
    charts->RefreshCharts(dm.get());
    for (int page : {TfrmCharts::BreakdownPage, TfrmCharts::SelectedSectionPage}) {
        charts->PageControl1->setCurrentIndex(page);
        auto* view = qobject_cast<QChartView*>(charts->PageControl1->widget(page));
        QCoreApplication::processEvents();
        (void)view->grab();   // laid out and drawn
        QStringList figures;
        for (QGraphicsItem* item : view->scene()->items()) {
            auto* label = dynamic_cast<QGraphicsTextItem*>(item);
            // Only plain numbers count, which picks the axis figures out from the titles and
            // names.
            if (label && label->isVisible() && QRegularExpression(QStringLiteral("^-?[0-9][0-9,.]*$")).match(label->toPlainText()).hasMatch())
                figures << label->toPlainText();
        }
        QVERIFY2(figures.size() >= 3, qPrintable(figures.join(" | ")));
        bool thousands = false;
        for (const QString& figure : std::as_const(figures)) {
            const Money value = Money::parse(QString(figure).remove(u','));
            // Reparsing without commas and formatting again must give the same text, so every
            // figure uses the money format.
            QCOMPARE(figure, formatNumber(value, MoneyFormat));
            thousands = thousands || value >= Money(1000);
        }
        // At least one figure of 1,000 or more, so the thousands separator is actually exercised.
        QVERIFY2(thousands, qPrintable(figures.join(" | ")));
    }
}

// In the window as it first opens, the selected section's amounts (1,000.00 beside 100.00, 400.00,
// 100.00, 100.46, 0.00 and 44.01) each stand clear of every other bar and amount, inside the
// plot: the mark of a short bar was hidden behind its taller neighbour, and neighbouring marks ran
// into one another.
void TestCharts::selectedSectionMarksStandClearOfOtherBars()
{
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    const DrawnSection d = drawnSelectedSection(*dm, 1, QSize(580, 460));   // as the window first opens
    const QList<QGraphicsSimpleTextItem*>& marks = d.charts->barMarks();
    QCOMPARE(marks.size(), 7);
    // Each mark shrunk by a pixel on every side, so marks and bars that only touch at an edge do
    // not count as clashing.
    const auto placed = [&](int i) { return d.view->mapFromScene(marks.at(i)->sceneBoundingRect()).boundingRect().adjusted(1, 1, -1, -1); };
    QStringList clashes;
    for (int i = 0; i < marks.size(); ++i) {
        if (!d.plot.contains(placed(i)))
            clashes << marks.at(i)->text() + " outside the plot";
        for (int j = 0; j < marks.size(); ++j) {
            // Bars are compared by index, so a mark may sit on its own bar but on no other.
            if (j != i && placed(i).intersects(d.bars.at(j)))
                clashes << marks.at(i)->text() + " on bar " + QString::number(j + 1);
            if (j != i && placed(i).intersects(placed(j)))
                clashes << marks.at(i)->text() + " on " + marks.at(j)->text();
        }
    }
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join('\n')));
}

// Each of the seven bars, and its swatch in the legend, is drawn in a colour that shows on the
// plot: far from the chart's background, and found in the page as drawn.
void TestCharts::everyBarStandsOutFromThePlot()
{
    const QString estimate = createEstimate();
    auto dm = module(estimate);
    auto charts = filledWindow(*dm);
    for (int page : {TfrmCharts::BreakdownPage, TfrmCharts::SelectedSectionPage}) {
        charts->PageControl1->setCurrentIndex(page);
        auto* view = qobject_cast<QChartView*>(charts->PageControl1->widget(page));
        QCoreApplication::processEvents();
        const QImage drawn = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QChart* chart = view->chart();
        const QColor background = chart->backgroundBrush().color();
        auto* series = static_cast<QAbstractBarSeries*>(chart->series().value(0));
        QVERIFY(series && series->count() == 7);
        const QList<QLegendMarker*> swatches = chart->legend()->markers(series);
        QCOMPARE(swatches.size(), 7);
        for (int i = 0; i < 7; ++i) {
            const QColor colour = series->barSets().at(i)->color();
            const QString name = series->barSets().at(i)->label();
            // The largest difference in any one channel; 64 or more keeps a bar from fading into
            // the plot.
            const int distance = std::max({std::abs(colour.red() - background.red()), std::abs(colour.green() - background.green()),
                                           std::abs(colour.blue() - background.blue())});
            QVERIFY2(distance >= 64, qPrintable(QStringLiteral("page %1: \"%2\" is %3 on %4").arg(page).arg(name, colour.name(), background.name())));
            // The legend swatch must be the bar's own colour, so the legend matches the picture.
            QCOMPARE(swatches.at(i)->brush().color(), colour);
            int pixels = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
                // Exact colour matches only, which the RGB32 conversion makes possible; 20 pixels
                // prove the bar is really drawn.
                pixels += int(std::count(line, line + drawn.width(), colour.rgb()));
            }
            QVERIFY2(pixels >= 20, qPrintable(QStringLiteral("page %1: \"%2\" not drawn").arg(page).arg(name)));
        }
    }
}

// The section's amounts as the Markup tab shows them, money to the cent (a fixed sum of -100.005
// reads -100.01), each over the middle of its own bar as drawn (under it below 0).
void TestCharts::selectedSectionMarksItsBarsAsMoney()
{
    const QString estimate = createEstimate();
    {
        Estimate roof(m_bench->connection(), estimate);
        // Added on section 2 only, so only the roof's fixed sums are negative.
        roof.addPsum(2, dec("-100.005"));
        roof.recalc();
        m_bench->connection().commit();
    }
    auto dm = module(estimate);
    // At 900 x 600 the roof's bars are wide enough to measure a mark against.
    const DrawnSection d = drawnSelectedSection(*dm, 2, QSize(900, 600));
    // In bar set order, so index i names the column behind bar i and mark i; index 5 is the fixed
    // sums.
    const char* columns[] = {"TOTALMATCOST", "TOTALMATUPLIFT", "TOTALFITCOST", "TOTALFITUPLIFT", "PRELIM_TOTAL", "PSUMS", "MCDCOST"};
    const QList<QGraphicsSimpleTextItem*>& marks = d.charts->barMarks();
    QCOMPARE(marks.size(), 7);
    // Row 2 is made current for reading the columns, then restored when row goes out of scope.
    const RowScope row(dm->qryMarkup, 2);
    for (int i = 0; i < 7; ++i) {
        const Money amount = dm->qryMarkup.field(QString::fromLatin1(columns[i])).asMoney();
        QCOMPARE(marks.at(i)->text(), formatNumber(amount, MoneyFormat));
        // A zero amount draws no bar, so only its text is checked.
        if (amount == Money())
            continue;
        // Where the bar's colour is drawn inside the plot.
        const int left = d.bars.at(i).left(), right = d.bars.at(i).right(), top = d.bars.at(i).top(), bottom = d.bars.at(i).bottom();
        QVERIFY2(!d.bars.at(i).isEmpty(), columns[i]);
        const QRectF mark = d.view->mapFromScene(marks.at(i)->sceneBoundingRect()).boundingRect();
        const QString where = QStringLiteral("%1: mark %2..%3 x %4..%5, bar %6..%7 x %8..%9")
                                  .arg(QString::fromLatin1(columns[i])).arg(mark.left()).arg(mark.right()).arg(mark.top())
                                  .arg(mark.bottom()).arg(left).arg(right).arg(top).arg(bottom);
        // Centred within 3 px of its bar. A positive mark's bottom sits between 6 px above and 2
        // px below the bar's top, and a negative mark mirrors that against the bar's bottom.
        QVERIFY2(std::abs(mark.center().x() - (left + right) / 2.0) <= 3, qPrintable(where));
        if (amount > Money())
            QVERIFY2(mark.bottom() <= top + 2 && mark.bottom() >= top - 6, qPrintable(where));
        else
            QVERIFY2(mark.top() >= bottom - 2 && mark.top() <= bottom + 6, qPrintable(where));
    }
    QCOMPARE(marks.at(5)->text(), QStringLiteral("-100.01"));
}

// Creates the application the windows and charts need and runs every private slot in order.
QTEST_MAIN(TestCharts)
#include "test_charts.moc"
