// Estimates worked out by hand, checked to the last digit; how dispersed costs are spread; the
// items' stored extended values; and the database's rounding against the program's Money.
#include "PricingFixture.h"

#include "data/DbError.h"
#include "data/Query.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace Pricing;

namespace {

// Parses a decimal literal into Money, so the fixed figures below keep their exact four places as
// text, e.g. dec("123.0562").
Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// "COLUMN value" pairs separated by blanks or new lines.
QMap<QString, Money> figures(const char* table)
{
    QMap<QString, Money> result;
    const QStringList words = QString::fromLatin1(table).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    // Takes the words two at a time. A trailing word with no value is dropped, and a column named
    // twice keeps its last value because insert overwrites.
    for (qsizetype i = 0; i + 1 < words.size(); i += 2)
        result.insert(words[i], Money::parse(words[i + 1]));
    return result;
}

// Settings: the rates and mark-ups of a row, which the procedures only copy (and the row's number and
// identity).
bool isSetting(const QString& column)
{
    // Built once. The anchors make the whole name match, so L1RATE or MATMARKUP12 is a setting,
    // while MCDCOST, which only contains MCD, is still compared.
    static const QRegularExpression setting(
        "^(SECTIONNO|SECTIONID|SECTIONQTY|SUBSECTIONCTR|USESUBSECTIONS|COMPLETED|FITADJ|COMADJ|MAINTADJ|COMRATE|MAINTRATE|MCD|"
        "TOTALCOMMARKUP|TOTALMAINTMARKUP|MATMARKUP\\d+|L\\d+RATE|L\\d+MARKUP)$");
    return setting.match(column).hasMatch();
}

// Section 1, one copy. Lines: 10 x 12.5 = 125 trade, 100 cost, 5 h type 1, 1 h commissioning;
// 2.5 x 81.2 = 203 trade, 2.5 x 64.9633 = 162.40825 -> 162.4082 (half to even), 4.375 h type 3,
// 0.625 h maintenance.
const char* Section1 = R"(
    TRADE 328  COST 262.4082  FITTIME 9.375  COMTIME 1  MAINTTIME 0.625
    TOTALMATTRADE 328  TOTALMATCOST 262.4082  TOTALFITTIME 9.375  TOTALCOMTIME 1  TOTALMAINTTIME 0.625
    MATCOST1 100  MATUPLIFT1 20  MATSELL1 120
    MATCOST3 162.4082  MATUPLIFT3 20.301  MATSELL3 182.7092
    L1FIT 5  L1COST 200  L1UPLIFT 50  L1SELL 250
    L3FIT 4.375  L3COST 141.0938  L3UPLIFT 24.6914  L3SELL 165.7852
    TOTALMATUPLIFT 40.301  TOTALMATSELL 302.7092
    TOTALFITCOST 341.0938  TOTALFITUPLIFT 74.6914  TOTALFITSELL 415.7852
    TOTALCOMCOST 30  TOTALCOMUPLIFT 3  TOTALCOMSELL 33
    TOTALMAINTCOST 15.625  TOTALMAINTUPLIFT 0.7812  TOTALMAINTSELL 16.4062
    FITCOST 341.0938  COMCOST 30  MAINTCOST 15.625
    TOTALCOST 649.127  TOTALUPLIFT 118.7736  TOTALSELL 767.9006  AVEMARKUP 18.2974
    TOTALMATLABCOST 603.502  TOTALMATLABUPLIFT 114.9924  TOTALMATLABSELL 718.4944
    TOTALMATLABCOMCOST 633.502  TOTALMATLABCOMUPLIFT 117.9924  TOTALMATLABCOMSELL 751.4944
    PRELIM_TOTAL 43.1712  MCDCOST 20.2768  MATLABMCDCOST 18.9658  MATLABCOMMCDCOST 19.8407
    PSUMS 120  GROSSMATLABSELL 777.5971  GROSSMATLABCOMSELL 813.4672  GROSSSELLTOTAL 951.3486
    BUDGETCOST 812.2982
)";
// L3COST = 4.375 x 32.25 = 141.09375 -> 141.0938; L3UPLIFT = 17.5 % of it = 24.691415 -> 24.6914;
// MAINT uplift 5 % of 15.625 = 0.78125 -> 0.7812. The 150 spread over all four kinds goes by the
// sections' total costs: 150 x 649.127 / 2255.4164 = 43.17117.. -> 43.1712 here, 106.8288 (the
// rest) in section 2; within section 1 by its four costs: M 17.4519, L 22.6850, C 1.9952,
// R 1.0391. MCDCOST = 2.5 % of (767.9006 + 43.1712) = 20.276795 -> 20.2768.

// Section 2, one copy x 3. Lines: 4.5 x 16.3333 = 73.49985 -> 73.4998 cost, 5.625 h type 2,
// 0.9 h maintenance; 7 x 3.15 = 22.05 trade, 18.7425 cost, 2.45 h type 1, 0.35 h commissioning.
const char* Section2 = R"(
    TRADE 112.05  COST 92.2423  FITTIME 8.075  COMTIME 0.35  MAINTTIME 0.9
    TOTALMATTRADE 336.15  TOTALMATCOST 276.7269  TOTALFITTIME 24.225  TOTALCOMTIME 1.05  TOTALMAINTTIME 2.7
    MATCOST1 56.2275  MATUPLIFT1 11.2455  MATSELL1 67.473
    MATCOST2 220.4994  MATUPLIFT2 33.0749  MATSELL2 253.5743
    L1FIT 7.35  L1COST 294  L1UPLIFT 73.5  L1SELL 367.5
    L2FIT 16.875  L2COST 936.5625  L2UPLIFT 280.9688  L2SELL 1217.5313
    TOTALMATUPLIFT 44.3204  TOTALMATSELL 321.0473
    TOTALFITCOST 1230.5625  TOTALFITUPLIFT 354.4688  TOTALFITSELL 1585.0313
    TOTALCOMCOST 31.5  TOTALCOMUPLIFT 3.15  TOTALCOMSELL 34.65
    TOTALMAINTCOST 67.5  TOTALMAINTUPLIFT 3.375  TOTALMAINTSELL 70.875
    FITCOST 410.1875  COMCOST 10.5  MAINTCOST 22.5
    TOTALCOST 1606.2894  TOTALUPLIFT 405.3142  TOTALSELL 2011.6036  AVEMARKUP 25.2329
    TOTALMATLABCOST 1507.2894  TOTALMATLABUPLIFT 398.7892  TOTALMATLABSELL 1906.0786
    TOTALMATLABCOMCOST 1538.7894  TOTALMATLABCOMUPLIFT 401.9392  TOTALMATLABCOMSELL 1940.7286
    PRELIM_TOTAL 229.885  MCDCOST 56.0372  MATLABMCDCOST 53.2345  MATLABCOMMCDCOST 54.1531
    GROSSMATLABSELL 2182.614  GROSSMATLABCOMSELL 2220.2776  GROSSSELLTOTAL 2297.5258
    BUDGETCOST 1836.1744
)";
// L2FIT = 5.625 x 3 = 16.875 h; L2COST = 16.875 x 55.50 = 936.5625; L2UPLIFT = 30 % = 280.96875
// -> 280.9688. The 10 % labour cost: 10 % of 1230.5625 = 123.05625 -> 123.0562, all labour.
// PRELIM_TOTAL = 123.0562 + 106.8288. FITCOST = 1230.5625 / 3 = 410.1875.

// Row 0: the sums of the sections; PSUMS counts the estimate's own 500 and section 1's 120.
const char* RowZero = R"(
    TRADE 664.15  COST 539.1351  FITTIME 33.6  COMTIME 2.05  MAINTTIME 3.325
    TOTALMATTRADE 664.15  TOTALMATCOST 539.1351  TOTALFITTIME 33.6  TOTALCOMTIME 2.05  TOTALMAINTTIME 3.325
    MATCOST1 156.2275  MATUPLIFT1 31.2455  MATSELL1 187.473
    MATCOST2 220.4994  MATUPLIFT2 33.0749  MATSELL2 253.5743
    MATCOST3 162.4082  MATUPLIFT3 20.301  MATSELL3 182.7092
    L1FIT 12.35  L1COST 494  L1UPLIFT 123.5  L1SELL 617.5
    L2FIT 16.875  L2COST 936.5625  L2UPLIFT 280.9688  L2SELL 1217.5313
    L3FIT 4.375  L3COST 141.0938  L3UPLIFT 24.6914  L3SELL 165.7852
    TOTALMATUPLIFT 84.6214  TOTALMATSELL 623.7565
    TOTALFITCOST 1571.6563  TOTALFITUPLIFT 429.1602  TOTALFITSELL 2000.8165
    TOTALCOMCOST 61.5  TOTALCOMUPLIFT 6.15  TOTALCOMSELL 67.65
    TOTALMAINTCOST 83.125  TOTALMAINTUPLIFT 4.1562  TOTALMAINTSELL 87.2812
    FITCOST 1571.6563  COMCOST 61.5  MAINTCOST 83.125
    TOTALCOST 2255.4164  TOTALUPLIFT 524.0878  TOTALSELL 2779.5042  AVEMARKUP 23.2369
    TOTALMATLABCOST 2110.7914  TOTALMATLABUPLIFT 513.7816  TOTALMATLABSELL 2624.573
    TOTALMATLABCOMCOST 2172.2914  TOTALMATLABCOMUPLIFT 519.9316  TOTALMATLABCOMSELL 2692.223
    PRELIM_TOTAL 273.0562  MCDCOST 76.314  MATLABMCDCOST 72.2003  MATLABCOMMCDCOST 73.9938
    PSUMS 620  GROSSMATLABSELL 2960.2111  GROSSMATLABCOMSELL 3033.7448  GROSSSELLTOTAL 3748.8744
    BUDGETCOST 3148.4726
)";

}

// Checks the pricing procedures against hand-worked figures. Each test function makes its own
// estimate under a fresh number on the shared connection, and cleanup hands pending work to
// rollbackPending.
class TestPricingEstimates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void workedEstimate_data();
    void workedEstimate();
    void percentageCostFollowsItsBase();
    void spreading_data();
    void spreading();
    void estimateWithoutSectionsKeepsItsCostsOnRowZero();
    void sectionQuantityIsTheSections();
    void sectionQuantityFitsItsItems_data();
    void sectionQuantityFitsItsItems();
    void textLinesNeverCount();
    void itemExtendedValues_data();
    void itemExtendedValues();
    void databaseRoundsLikeMoney_data();
    void databaseRoundsLikeMoney();
    void resultTooLargeIsAnError();

private:
    // Fills the estimate with the worked example by one of two routes: through insertItem, which
    // keeps running totals, or by raw INSERTs followed by one recalc. Both routes must end on the
    // same figures.
    void buildWorkedEstimate(Estimate& estimate, bool running);
    // GROSSMATLABSELL - TOTALMATLABSELL with no additional percentage: the dispersed costs spread
    // over material and labour.
    static Money matLabDispersed(const QMap<QString, Money>& row)
    {
        // Subtracting MATLABMCDCOST as well leaves only the spread costs on material and labour.
        return row.value("GROSSMATLABSELL") - row.value("TOTALMATLABSELL") - row.value("MATLABMCDCOST");
    }

    // Owns the workbench for the whole run. m_conn points into it and is valid only while m_bench
    // lives.
    std::unique_ptr<Pricing::Workbench> m_bench;
    Connection* m_conn = nullptr;
    // Each estimate takes a new number from the workbench, so no two test functions or data rows
    // work on the same estimate's rows.
    QString nextNumber() { return m_bench->nextNumber(); }
};

void TestPricingEstimates::initTestCase()
{
    // Runs once, before the first test function, so all tests share this workbench and connection.
    m_bench = Pricing::openWorkbench(QStringLiteral("W"));
    m_conn = &m_bench->connection();
}

void TestPricingEstimates::cleanup()
{
    // QtTest calls this after every test function and every data row, so what one row wrote is not
    // seen by the next.
    m_bench->rollbackPending();
}

void TestPricingEstimates::buildWorkedEstimate(Estimate& estimate, bool running)
{
    // The items are taken by value, so the raw route can set indexId on its copy without touching
    // workedItems.
    startWorkedExample(estimate);
    for (Item item : workedItems()) {
        if (running) {
            estimate.insertItem(item);
        } else {
            // Written without the running totals: only RECALC_ESTIMATE can know them.
            item.indexId = 10 + item.matType * 2 + item.section;
            // With the index id set as 10 + material type x 2 + section, a line of material type 3
            // in section 1 gets 17. SUBSECTIONNO is fixed at 0 and SUBSECTIONQTY at 1.
            Query q(estimate.connection(),
                    "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, "
                    "QTY, ACTUALTRADE, ACTUALCOST, FIT, COMTIME, MAINTTIME, MATTYPE, LABTYPE) VALUES (:E, :S, 0, "
                    ":I, :SQ, 1, :QTY, :TRADE, :COST, :FIT, :COM, :MAINT, :MT, :LT)");
            q.param("E").setAsString(estimate.number());
            q.param("S").setAsInteger(item.section);
            q.param("I").setAsInteger(item.indexId);
            q.param("SQ").setAsInteger(item.sectionQty);
            q.param("QTY").setAsMoney(item.qty);
            q.param("TRADE").setAsMoney(item.trade);
            q.param("COST").setAsMoney(item.cost);
            q.param("FIT").setAsMoney(item.fit);
            q.param("COM").setAsMoney(item.com);
            q.param("MAINT").setAsMoney(item.maint);
            q.param("MT").setAsInteger(item.matType);
            q.param("LT").setAsInteger(item.labType);
            q.execute();
        }
    }
    // Only the raw route needs the full recalculation; running inserts have already kept the
    // totals current.
    if (!running)
        estimate.recalc();
}

void TestPricingEstimates::workedEstimate_data()
{
    // Each of the three rows is added once per route, so the running totals and RECALC_ESTIMATE
    // are held to the same hand-worked figures.
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("expected");
    for (bool running : {true, false}) {
        const char* how = running ? "running totals" : "recalculated";
        // addRow formats the row name, e.g. "running totals, section 1".
        QTest::addRow("%s, section 1", how) << running << 1 << QString::fromLatin1(Section1);
        QTest::addRow("%s, section 2", how) << running << 2 << QString::fromLatin1(Section2);
        QTest::addRow("%s, row 0", how) << running << 0 << QString::fromLatin1(RowZero);
    }
}

// One data row: builds the worked estimate by the row's route, then compares one row of figures,
// where section 0 is the sums.
void TestPricingEstimates::workedEstimate()
{
    QFETCH(bool, running);
    QFETCH(int, section);
    QFETCH(QString, expected);
    Estimate estimate(*m_conn, nextNumber());
    buildWorkedEstimate(estimate, running);

    // The expected table is converted back to Latin-1 because figures takes a C string.
    const QMap<QString, Money> want = figures(expected.toLatin1().constData());
    const QMap<QString, Money> got = estimate.row(section);
    QStringList wrong;
    // Every column the row returns is checked except settings. A column missing from the table is
    // compared with a default Money, so unlisted figures must equal that value.
    for (auto it = got.begin(); it != got.end(); ++it) {
        if (isSetting(it.key()))
            continue;
        const Money w = want.value(it.key());
        // Mismatches are collected rather than failing at the first, so one run reports every
        // wrong column at once.
        if (it.value() != w)
            wrong << QStringLiteral("%1: expected %2, got %3").arg(it.key(), w.toString(), it.value().toString());
    }
    // This is the reverse check: a listed column that the row lacks fails here, naming the column.
    for (const QString& column : want.keys())
        QVERIFY2(got.contains(column), qPrintable(column));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

void TestPricingEstimates::percentageCostFollowsItsBase()
{
    Estimate estimate(*m_conn, nextNumber());
    buildWorkedEstimate(estimate, true);
    // Reads section 2's PRELIM cost afresh after each write, to show whether the percentage cost
    // followed its base.
    auto accessCost = [&] {
        Query q(*m_conn, "SELECT COST FROM PRELIM WHERE ESTIMATE = :E AND SECTIONNO = 2");
        q.param("E").setAsString(estimate.number());
        q.open();
        return q.field("COST").asMoney();
    };
    // This is 10 % of section 2's labour cost of 1230.5625, which is 123.05625, rounded half to
    // even to 123.0562.
    QCOMPARE(accessCost(), dec("123.0562"));

    // 2 h more of type 1 in each copy of section 2 (x 3 copies x 40.00 = 240): 10 % of 1470.5625.
    Item more = line(2, 3, "4", "1", "1", "0.5", "0", "0", 1, 1);
    // The same Item is later passed to deleteItem, so exactly this line is removed again.
    estimate.insertItem(more);
    // The base becomes 1230.5625 + 240 = 1470.5625, and 10 % of that is 147.05625, which rounds to
    // 147.0562.
    QCOMPARE(accessCost(), dec("147.0562"));
    estimate.deleteItem(more);
    // The base is restored exactly, so the cost and section 2's PRELIM_TOTAL (123.0562 + 106.8288)
    // return to their first values.
    QCOMPARE(accessCost(), dec("123.0562"));
    QCOMPARE(estimate.row(2).value("PRELIM_TOTAL"), dec("229.885"));
}

void TestPricingEstimates::spreading_data()
{
    // Three sections of one copy each; labour, material and commissioning costs per section come
    // from one line each at rate 10.00 / no mark-up; the dispersed cost belongs to `section`.
    QTest::addColumn<QString>("costs");      // per section: "labour material commissioning"
    // Section 0 is the estimate's own cost. The code picks the kinds to spread over, as the row
    // names show: L labour, M material, C commissioning, A all four.
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");   // per section: PRELIM_TOTAL, the part on material and
                                             // labour, the part on material, labour and commissioning

    QTest::newRow("labour, by labour cost, remainder to the last")
        << "30 0 0|60 0 0|0 0 0" << 0 << "L" << "100"
        << "33.3333 33.3333 33.3333|66.6667 66.6667 66.6667|0 0 0";
    // No section has any material, so there is no base to go by and the 100 is shared equally
    // among the three sections.
    QTest::newRow("material nowhere: equal shares")
        << "30 0 0|60 0 0|0 0 0" << 0 << "M" << "100"
        << "33.3333 33.3333 33.3333|33.3333 33.3333 33.3333|33.3334 33.3334 33.3334";
    // Total costs are 30, 30 and 0, so 90 x 30 / 60 = 45 goes to each of the first two. Section
    // 2's cost is all commissioning, so its share is absent from the material-and-labour column.
    QTest::newRow("all four, by total cost")
        << "10 20 0|0 0 30|0 0 0" << 0 << "A" << "90" << "45 45 45|45 0 45|0 0 0";
    // A cost of section 1 stays in section 1 and is split there by its own costs of 10 each.
    QTest::newRow("all four within one section, by its four costs")
        << "10 10 10|0 0 0|0 0 0" << 1 << "A" << "1" << "1 0.6666 1|0 0 0|0 0 0";
    // A commissioning cost of section 2 goes wholly to section 2, although section 1 also has
    // commissioning.
    QTest::newRow("commissioning of one section stays there")
        << "10 20 10|5 5 5|0 0 0" << 2 << "C" << "12.5" << "0 0 0|12.5 0 12.5|0 0 0";
    // Section 7 does not exist, so the 10 is spread like an estimate cost by labour 10 : 30,
    // giving 2.5 and 7.5.
    QTest::newRow("a section that is gone: the estimate's")
        << "10 0 0|30 0 0|0 0 0" << 7 << "L" << "10" << "2.5 2.5 2.5|7.5 7.5 7.5|0 0 0";
    // A credit splits the same way: -1 x 30 / 90 = -0.33333 gives -0.3333, and the last labour
    // section takes the rest, -0.6667.
    QTest::newRow("a credit is spread like a cost")
        << "30 0 0|60 0 0|0 0 0" << 0 << "L" << "-1"
        << "-0.3333 -0.3333 -0.3333|-0.6667 -0.6667 -0.6667|0 0 0";
}

void TestPricingEstimates::spreading()
{
    QFETCH(QString, costs);
    QFETCH(int, section);
    QFETCH(QString, code);
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    Estimate estimate(*m_conn, nextNumber());
    Settings s;
    // Commissioning and the first labour rate are both 10.00 with no mark-up, so hours are one
    // tenth of the wanted cost.
    s.comRate = Money(10);
    s.labRate[0] = Money(10);
    estimate.create(s);
    const QStringList perSection = costs.split('|');
    for (int n = 1; n <= perSection.size(); ++n) {
        estimate.addSection(n, 1);
        const QStringList c = perSection[n - 1].split(' ');
        Item item;
        item.section = n;
        item.qty = Money(1);
        // For example, "30" of labour becomes 3 h, which at 10.00 costs 30 again. Commissioning
        // hours are derived the same way.
        item.fit = Money::parse(c[0]) / Money(10);
        item.cost = Money::parse(c[1]);
        item.com = Money::parse(c[2]) / Money(10);
        estimate.insertItem(item);
    }
    // The empty Money is the percentage, so only the fixed amount is spread when CALC_PRELIM runs.
    estimate.addPrelim(section, code, Money(), Money::parse(amount));
    estimate.call("CALC_PRELIM");

    const QStringList want = expected.split('|');
    Money spread;
    // In the first row, 100 x 30 / 90 = 33.3333 goes to section 1 and the remaining 66.6667 to
    // section 2, the last with labour. Section 3 has no labour and gets 0.
    for (int n = 1; n <= want.size(); ++n) {
        const QStringList w = want[n - 1].split(' ');
        const QMap<QString, Money> row = estimate.row(n);
        QCOMPARE(row.value("PRELIM_TOTAL"), Money::parse(w[0]));
        QCOMPARE(matLabDispersed(row), Money::parse(w[1]));
        // This is the same subtraction as matLabDispersed, but over the figures that include
        // commissioning, for the third expected column.
        QCOMPARE(row.value("GROSSMATLABCOMSELL") - row.value("TOTALMATLABCOMSELL") - row.value("MATLABCOMMCDCOST"),
                 Money::parse(w[2]));
        spread += row.value("PRELIM_TOTAL");
    }
    // The shares must add up to the amount exactly, since the rounding leftover goes to the last
    // section rather than being lost.
    QCOMPARE(spread, Money::parse(amount));
    // Row 0 must carry the whole amount as the estimate's total.
    QCOMPARE(estimate.row(0).value("PRELIM_TOTAL"), Money::parse(amount));
}

void TestPricingEstimates::estimateWithoutSectionsKeepsItsCostsOnRowZero()
{
    Estimate estimate(*m_conn, nextNumber());
    Settings s;
    // MCD is 2.5 %, and the only base is the 90 of fixed costs.
    s.mcd = dec("2.5");
    estimate.create(s);
    estimate.addPrelim(0, "A", Money(), dec("90"));
    // A percentage with no section costs beneath it adds nothing, so PRELIM_TOTAL stays 90.
    estimate.addPrelim(0, "C", dec("10"), Money());   // 10 % of nothing
    estimate.addPsum(0, dec("40"));
    // SET_TOTALS alone is called, since there are no items to recalculate.
    estimate.call("SET_TOTALS");

    const QMap<QString, Money> r = estimate.row(0);
    QCOMPARE(r.value("PRELIM_TOTAL"), dec("90"));
    QCOMPARE(r.value("MCDCOST"), dec("2.25"));             // 2.5 % of 90
    QCOMPARE(r.value("GROSSMATLABSELL"), dec("92.25"));     // all four kinds count as material
    QCOMPARE(r.value("PSUMS"), dec("40"));
    // This is 92.25 plus the 40 of PSUMS.
    QCOMPARE(r.value("GROSSSELLTOTAL"), dec("132.25"));
    // Here BUDGETCOST is 90 + 40, without the 2.25 of MCD.
    QCOMPARE(r.value("BUDGETCOST"), dec("130"));
    QCOMPARE(estimate.prelimTotal(), dec("90"));
}

void TestPricingEstimates::sectionQuantityIsTheSections()
{
    Estimate estimate(*m_conn, nextNumber());
    buildWorkedEstimate(estimate, true);
    // Section 2 goes from 3 copies to 5, and the recalc rewrites the items' copies of that
    // quantity.
    estimate.setSectionQty(2, 5);
    estimate.recalc();

    const QMap<QString, Money> r = estimate.row(2);
    // COST is per copy, so it keeps the worked figure while the totals scale with the new
    // quantity.
    QCOMPARE(r.value("COST"), dec("92.2423"));
    QCOMPARE(r.value("TOTALMATCOST"), dec("461.2115"));     // 92.2423 x 5
    QCOMPARE(r.value("L2FIT"), dec("28.125"));              // 5.625 h x 5
    // Both of section 2's lines must carry quantity 5 and an extended quantity of QTY x 5. The
    // count column is read under the name COUNT.
    Query q(*m_conn, "SELECT COUNT(*) FROM ITEM WHERE ESTIMATE = :E AND SECTIONNO = 2 AND SECTIONQTY = 5 "
                     "AND TOTALEXTENDEDQTY = QTY * 5");
    q.param("E").setAsString(estimate.number());
    q.open();
    QCOMPARE(q.field("COUNT").asInteger(), 2);
}

// Each item keeps a copy of its section's quantity in a small-integer column, which RECALC_ESTIMATE
// brings up to date: a section quantity the items cannot hold is refused where it is set, so the
// estimate can always be recalculated.
void TestPricingEstimates::sectionQuantityFitsItsItems_data()
{
    QTest::addColumn<int>("qty");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("none") << 0 << true;
    QTest::newRow("one") << 1 << true;
    QTest::newRow("largest") << 32767 << true;
    QTest::newRow("one too many") << 32768 << false;
    QTest::newRow("far too many") << 100000 << false;
    QTest::newRow("negative") << -1 << false;
}

void TestPricingEstimates::sectionQuantityFitsItsItems()
{
    QFETCH(int, qty);
    QFETCH(bool, accepted);
    // A refusal must carry this code among the DbError's codes.
    constexpr long CheckViolation = 335544558;

    Estimate estimate(*m_conn, nextNumber());
    buildWorkedEstimate(estimate, true);
    bool refused = false;
    try {
        // A quantity that does not fit must be refused here, when it is set, not later in recalc.
        estimate.setSectionQty(2, qty);
    } catch (const DbError& e) {
        QVERIFY2(e.codes().contains(CheckViolation), qPrintable(e.message()));
        refused = true;
    }
    QCOMPARE(refused, !accepted);
    // Runs in both cases, showing that the estimate still recalculates after a refusal.
    estimate.recalc();

    // A refused set leaves section 2 at the worked example's 3 copies. An accepted 0 gives a
    // TOTALMATCOST of 0.
    const int expected = accepted ? qty : 3;
    const QMap<QString, Money> r = estimate.row(2);
    QCOMPARE(r.value("SECTIONQTY"), Money(expected));
    QCOMPARE(r.value("TOTALMATCOST"), dec("92.2423") * Money(expected));
    Query q(*m_conn, "SELECT COUNT(*) FROM ITEM WHERE ESTIMATE = :E AND SECTIONNO = 2 AND SECTIONQTY = :Q");
    q.param("E").setAsString(estimate.number());
    q.param("Q").setAsInteger(expected);
    q.open();
    QCOMPARE(q.field("COUNT").asInteger(), 2);
}

void TestPricingEstimates::textLinesNeverCount()
{
    Estimate estimate(*m_conn, nextNumber());
    buildWorkedEstimate(estimate, true);
    // Taken after the worked example, before the text line exists.
    const Snapshot before = estimate.snapshot();

    // A text line that carries figures anyway (written by hand, not by the editor).
    Query q(*m_conn, "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, UN, ITEM_TYPE, QTY, "
                     "ACTUALTRADE, ACTUALCOST, FIT, SECTIONQTY, SUBSECTIONQTY) "
                     "VALUES (:E, 1, 0, 99, 'TEXT', 'T', 3, 10, 10, 1, 1, 1)");
    q.param("E").setAsString(estimate.number());
    // The text line has ITEM_TYPE 'T' with QTY 3, cost 10 and 1 h of fitting, and none of it may
    // reach any total.
    q.execute();
    estimate.recalc();
    Snapshot after = estimate.snapshot();
    // These are the text line's own columns, keyed as section 1, subsection 0, index 99. Removing
    // them leaves the rest of the snapshot to be compared with the one taken before.
    for (const char* column : {"SECTIONQTY", "SUBSECTIONQTY", "TOTALCOST", "TOTALFITTIME", "TOTALCOMTIME",
                                  "TOTALMAINTTIME", "TOTALEXTENDEDQTY", "INDEXID", "SECTIONNO", "SUBSECTIONNO"})
        after.remove(QStringLiteral("ITEM 1/0/99 ") + QString::fromLatin1(column));
    const QStringList diffs = differences(before, after);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join('\n')));
    Query stored(*m_conn, "SELECT TOTALCOST, TOTALEXTENDEDQTY FROM ITEM WHERE ESTIMATE = :E AND INDEXID = 99");
    stored.param("E").setAsString(estimate.number());
    stored.open();
    // The line's own extended values must also stay at Money(), not 3 x 10 = 30.
    QCOMPARE(stored.field("TOTALCOST").asMoney(), Money());
    QCOMPARE(stored.field("TOTALEXTENDEDQTY").asMoney(), Money());
}

void TestPricingEstimates::itemExtendedValues_data()
{
    QTest::addColumn<QVariant>("qty");
    QTest::addColumn<QVariant>("cost");
    QTest::addColumn<QVariant>("fit");
    QTest::addColumn<int>("sectionQty");
    QTest::addColumn<int>("subsectionQty");
    QTest::addColumn<QString>("totalCost");
    QTest::addColumn<QString>("totalFit");
    QTest::addColumn<QString>("extendedQty");
    auto m = [](const char* t) { return QVariant::fromValue(dec(t)); };
    // TOTALCOST 2.5 x 10 = 25 and TOTALFITTIME 2.5 x 0.75 = 1.875 leave out the section quantity.
    // Only TOTALEXTENDEDQTY uses it: 2.5 x 3 x 1 = 7.5.
    QTest::newRow("plain") << m("2.5") << m("10") << m("0.75") << 3 << 1 << "25" << "1.875" << "7.5";
    // 4.5 x 16.3333 = 73.49985 rounds to 73.4998, and 4.5 x 0.0001 = 0.00045 rounds to 0.0004.
    QTest::newRow("half rounds to even, down") << m("4.5") << m("16.3333") << m("0.0001") << 1 << 1
                                               << "73.4998" << "0.0004" << "4.5";
    // 0.5 x 0.0003 = 0.00015 rounds to 0.0002, and 0.5 x 0.0007 = 0.00035 rounds to 0.0004. The
    // extended quantity is 0.5 x 2 x 2 = 2.
    QTest::newRow("half rounds to even, up") << m("0.5") << m("0.0003") << m("0.0007") << 2 << 2
                                             << "0.0002" << "0.0004" << "2";
    // Ties round to even below zero too: -0.00015 becomes -0.0002.
    QTest::newRow("negative half") << m("-0.5") << m("0.0003") << m("0") << 1 << 1 << "-0.0002" << "0" << "-0.5";
    // An invalid QVariant leaves QTY and FIT without a value, and the stored figures must then
    // count them as 0.
    QTest::newRow("missing values count 0") << QVariant() << m("12") << QVariant() << 1 << 1 << "0" << "0" << "0";
    // 1000000 x 987654.3219 = 987654321900, and the extended quantity is 1000000 x 100 x 2.
    QTest::newRow("large") << m("1000000") << m("987654.3219") << m("3.3333") << 100 << 2
                           << "987654321900" << "3333300" << "200000000";
}

void TestPricingEstimates::itemExtendedValues()
{
    QFETCH(QVariant, qty);
    QFETCH(QVariant, cost);
    QFETCH(QVariant, fit);
    QFETCH(int, sectionQty);
    QFETCH(int, subsectionQty);
    QFETCH(QString, totalCost);
    QFETCH(QString, totalFit);
    QFETCH(QString, extendedQty);
    Estimate estimate(*m_conn, nextNumber());
    estimate.create(Settings());
    estimate.addSection(1, sectionQty);

    Query insert(*m_conn, "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, "
                          "QTY, ACTUALCOST, FIT) VALUES (:E, 1, 0, 1, :SQ, :SSQ, :QTY, :COST, :FIT)");
    insert.param("E").setAsString(estimate.number());
    insert.param("SQ").setAsInteger(sectionQty);
    insert.param("SSQ").setAsInteger(subsectionQty);
    insert.param("QTY").setValue(qty);
    insert.param("COST").setValue(cost);
    insert.param("FIT").setValue(fit);
    insert.execute();
    auto read = [&] {
        Query q(*m_conn, "SELECT TOTALCOST, TOTALFITTIME, TOTALEXTENDEDQTY FROM ITEM WHERE ESTIMATE = :E");
        q.param("E").setAsString(estimate.number());
        q.open();
        return QStringList{q.field("TOTALCOST").asMoney().toString(), q.field("TOTALFITTIME").asMoney().toString(),
                           q.field("TOTALEXTENDEDQTY").asMoney().toString()};
    };
    const QStringList want = {Money::parse(totalCost).toString(), Money::parse(totalFit).toString(),
                              Money::parse(extendedQty).toString()};
    // The insert sets none of these columns, so the values read back were computed by the
    // database. They are compared as Money text.
    QCOMPARE(read(), want);
    // What the editor computes for the same line.
    if (qty.isValid() && cost.isValid())
        QCOMPARE((qty.value<Money>() * cost.value<Money>()).toString(), want[0]);

    // Moving the line keeps its values; changing it recomputes them.
    Query move(*m_conn, "UPDATE ITEM SET INDEXID = 2, QTY = COALESCE(QTY, 0) + 1 WHERE ESTIMATE = :E");
    move.param("E").setAsString(estimate.number());
    move.execute();
    const Money newQty = (qty.isValid() ? qty.value<Money>() : Money()) + Money(1);
    const Money newCost = cost.isValid() ? cost.value<Money>() : Money();
    QCOMPARE(read().first(), (newQty * newCost).toString());
}

void TestPricingEstimates::databaseRoundsLikeMoney_data()
{
    // Operands are raw values. The quotient is computed in 128 bits because a x b can exceed 64
    // bits before the division.
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("c");
    QTest::newRow("tie down to even") << 25LL << 1LL << 10000LL;          // 0.0025 x 0.0001
    // 15 x 10000 / 20000 = 7.5 raw, which rounds up to the even 8.
    QTest::newRow("tie up to even") << 15LL << 10000LL << 20000LL;
    // -7.5 raw rounds to the even -8.
    QTest::newRow("negative tie") << -15LL << 10000LL << 20000LL;
    // 1000000 x 10000 / 30000 = 333333.33 raw, which rounds to 333333.
    QTest::newRow("thirds") << 1000000LL << 10000LL << 30000LL;
    QTest::newRow("wide product") << 8765432101000000LL << 371234LL << 3LL;
    QTest::newRow("wide product, negative divisor") << 8765432101000000LL << 3712340000LL << -7770000LL;
    // For MONEY_MULDIV, 9e18 x 9e18 / 9.1e18 is about 8.9e18 and fits only because the product is
    // held in 128 bits. The same product divided by one unit is far beyond 64 bits, so MONEY_MUL
    // must fail.
    QTest::newRow("largest operands") << 9000000000000000000LL << 9000000000000000000LL << 9100000000000000000LL;
    // The fixed seed makes the random rows the same on every run.
    QRandomGenerator rng(77);
    for (int i = 0; i < 40; ++i) {
        // Shifts of 1 to 39 bits vary the size of a, and odd rows are negated.
        const qint64 a = qint64(rng.generate64() >> rng.bounded(1, 40)) * (i % 2 ? -1 : 1);
        // b stays non-negative, with a shift of at least 20 bits.
        const qint64 b = qint64(rng.generate64() >> rng.bounded(20, 60));
        // The added 1 turns a shifted-out 0 into 1, so the divisor is never 0.
        const qint64 c = qint64(rng.generate64() >> rng.bounded(1, 62)) + 1;
        // Rows whose MULDIV quotient would not fit are left out. The other two functions may still
        // overflow on a kept row, and the test then expects an error.
        const __int128 q = Money::divideHalfEven(__int128(a) * b, c);
        if (q > std::numeric_limits<qint64>::max() || q < -std::numeric_limits<qint64>::max())
            continue;
        QTest::addRow("random %d", i) << a << b << c;
    }
}

void TestPricingEstimates::databaseRoundsLikeMoney()
{
    // Raw values in ten-thousandths: the database's MONEY_MULDIV(a, b, c) is round(a x b / c) of
    // the decimal values, exactly as the program's Money computes it; a result that four places
    // cannot hold is an error, never a wrong figure.
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, c);
    // The product is kept in 128 bits, as Money::divideHalfEven takes it.
    const __int128 product = __int128(a) * b;
    const struct {
        const char* sql;
        __int128 expected;
    } cases[] = {
        {"SELECT MONEY_MULDIV(:A, :B, :C) FROM RDB$DATABASE", Money::divideHalfEven(product, c)},
        {"SELECT MONEY_MUL(:A, :B) FROM RDB$DATABASE", Money::divideHalfEven(product, Money::Unit)},
        {"SELECT MONEY_PERCENT(:A, :B) FROM RDB$DATABASE", Money::divideHalfEven(product, Money::Unit * 100)},
    };
    // Every function gets the same operands. MONEY_MUL's expected value divides by one unit, and
    // MONEY_PERCENT's by a hundred units.
    for (const auto& test : cases) {
        Query q(*m_conn, QString::fromLatin1(test.sql));
        q.param("A").setAsMoney(Money::fromRaw(a));
        q.param("B").setAsMoney(Money::fromRaw(b));
        // Only MONEY_MULDIV takes :C.
        if (q.hasParam("C"))
            q.param("C").setAsMoney(Money::fromRaw(c));
        // The lower bound is -max rather than min, matching the filter in the data function.
        const bool fits = test.expected <= std::numeric_limits<qint64>::max()
                          && test.expected >= -std::numeric_limits<qint64>::max();
        try {
            q.open();
        } catch (const DbError& e) {
            // A database error is acceptable only where the exact result would not fit in 64 bits.
            QVERIFY2(!fits, qPrintable(QStringLiteral("%1: %2").arg(test.sql, e.message())));
            continue;
        }
        QVERIFY2(fits, test.sql);
        // The value is read by the first field name, since the select gives its expression no
        // alias.
        QCOMPARE(q.field(q.fieldNames().first()).asMoney().raw(), qint64(test.expected));
    }
}

void TestPricingEstimates::resultTooLargeIsAnError()
{
    // The operands are literals here, not bound parameters.
    Query q(*m_conn, "SELECT MONEY_MUL(900000000000, 900000000000) FROM RDB$DATABASE");
    try {
        q.open();
        // QFAIL returns from the function rather than throwing, so the catch cannot swallow the
        // failure.
        QFAIL("a product beyond four places was returned");
    } catch (const DbError& e) {
        // The error must say the result is too large; any other error fails the test.
        QVERIFY2(e.message().contains("too large"), qPrintable(e.message()));
    }
}

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestPricingEstimates)
#include "test_pricing_estimates.moc"
