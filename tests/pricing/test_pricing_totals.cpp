// The running totals on generated estimates: whatever mix of inserts, edits and deletes the editor
// makes through INCREASE_TOTALS and DECREASE_TOTALS, the figures equal what RECALC_ESTIMATE
// computes from scratch; INCREASE followed by DECREASE changes nothing; row 0 is the sum of the
// sections; and both roles may run the procedures.
#include "PricingFixture.h"

#include "data/DbError.h"
#include "data/Query.h"
#include "data/StoredProc.h"

#include <QRandomGenerator>
#include <QtTest>

Q_DECLARE_METATYPE(Pricing::Item)

using namespace Pricing;

namespace {

Money raw(qint64 r) { return Money::fromRaw(r); }
Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }

struct Variant {
    bool dispersed = false;     // dispersed and non-dispersed costs, additional percentage
    bool subsections = false;   // a sub-section row with its own quantity
    bool ownRates = false;      // a section with its own rate and mark-ups
};

Settings settings(bool withMcd)
{
    Settings s;
    s.mcd = withMcd ? dec("2.5") : Money();
    s.comRate = dec("31.50");
    s.comMarkup = dec("12.5");
    s.maintRate = dec("27.25");
    s.maintMarkup = dec("7.3333");
    for (int n = 0; n < 10; ++n) {
        s.matMarkup[n] = raw(50000 + 12345 * n);   // 5 % and up, four decimals
        s.labRate[n] = raw(300000 + 52500 * n);    // 30.00 and up, two decimals
        s.labMarkup[n] = raw(100000 + 33333 * n);
    }
    return s;
}

// Editor-like lines: four-decimal quantities, prices and times; now and then a text line, a type
// outside 1..10 (counts as type 1) or a line of the sub-section.
Item randomItem(QRandomGenerator& rng, const Variant& variant, const QMap<int, int>& sectionQty)
{
    Item item;
    const QList<int> sections = sectionQty.keys();
    item.section = sections.at(rng.bounded(qsizetype(sections.size())));
    item.sectionQty = sectionQty.value(item.section);
    if (rng.bounded(10) == 0) {
        item.text = true;
        return item;
    }
    if (variant.subsections && item.section == 2 && rng.bounded(2) == 0) {
        item.subsection = 1;
        item.subsectionQty = 3;
    }
    item.qty = raw(rng.bounded(1, 2000000));
    item.trade = raw(rng.bounded(0, 5000000));
    item.cost = raw(item.trade.raw() * rng.bounded(60, 101) / 100 + rng.bounded(0, 7));
    item.fit = raw(rng.bounded(0, 40000));
    item.com = rng.bounded(3) == 0 ? raw(rng.bounded(0, 5000)) : Money();
    item.maint = rng.bounded(4) == 0 ? raw(rng.bounded(0, 5000)) : Money();
    item.matType = rng.bounded(0, 12);
    item.labType = rng.bounded(0, 12);
    return item;
}

}

class TestPricingTotals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void runningTotalsEqualRecalc_data();
    void runningTotalsEqualRecalc();
    void increaseThenDecreaseRestoresEverything_data();
    void increaseThenDecreaseRestoresEverything();
    void rowZeroIsTheWeightedSumOfTheSections();
    void sellIsCostPlusUpliftOnEveryRow();
    void largeEstimateNeverOverflows();
    void itemOfMissingSectionIsRefused();
    void missingValuesCountAsZero();
    void sectionRowKeepsRoomUntilItHasFigures();
    void bothRolesRunTheProcedures_data();
    void bothRolesRunTheProcedures();
    void userWithoutRoleIsRefused();

private:
    // A generated estimate with `operations` random inserts, edits and deletes after `lines`
    // inserts, all through the running totals.
    void generate(Estimate& estimate, quint32 seed, const Variant& variant, int lines, int operations);

    std::unique_ptr<Pricing::Workbench> m_bench;
    Connection* m_conn = nullptr;
    QString nextNumber() { return m_bench->nextNumber(); }
};

void TestPricingTotals::initTestCase()
{
    m_bench = Pricing::openWorkbench(QStringLiteral("T"));
    m_conn = &m_bench->connection();
}

void TestPricingTotals::cleanup()
{
    m_bench->rollbackPending();
}

void TestPricingTotals::generate(Estimate& estimate, quint32 seed, const Variant& variant, int lines,
                                 int operations)
{
    QRandomGenerator rng(seed);
    estimate.create(settings(variant.dispersed));
    const QMap<int, int> sectionQty = {{1, 1}, {2, 3}, {3, 2}, {4, 1}};
    for (auto it = sectionQty.begin(); it != sectionQty.end(); ++it)
        estimate.addSection(it.key(), it.value());
    if (variant.subsections)
        estimate.addSubsection(2, 1, 3);
    if (variant.ownRates) {
        Query own(estimate.connection(),
                  "UPDATE SECTIONMARKUP SET L1RATE = 47.25, L1MARKUP = 41.5, MATMARKUP1 = 3.125 "
                  "WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = 3");
        own.param("ESTIMATE").setAsString(estimate.number());
        own.execute();
    }
    if (variant.dispersed) {
        estimate.addPrelim(0, "A", Money(), dec("250"));
        estimate.addPrelim(0, "L", dec("5"), Money());
        estimate.addPrelim(1, "M", Money(), dec("80.5"));
        estimate.addPrelim(3, "A", dec("2.5"), Money());
        estimate.addPrelim(4, "r", dec("12.25"), Money());
        estimate.addPrelim(99, "C", Money(), dec("40"));   // its section is gone: the estimate's
        estimate.addPsum(0, dec("300"));
        estimate.addPsum(2, dec("75.125"));
        estimate.addPsum(99, dec("10"));
    }
    estimate.recalc();

    QList<Item> items;
    for (int i = 0; i < lines; ++i) {
        Item item = randomItem(rng, variant, sectionQty);
        estimate.insertItem(item);
        items << item;
    }
    for (int i = 0; i < operations; ++i) {
        const int what = rng.bounded(3);
        if (what == 0 || items.isEmpty()) {
            Item item = randomItem(rng, variant, sectionQty);
            estimate.insertItem(item);
            items << item;
        } else if (what == 1) {
            const qsizetype at = rng.bounded(items.size());
            estimate.deleteItem(items.takeAt(at));
        } else {
            const qsizetype at = rng.bounded(items.size());
            Item& item = items[at];
            if (item.text)
                continue;
            Item changed = randomItem(rng, variant, sectionQty);
            Item after = item;
            after.qty = changed.qty.isZero() ? item.qty : changed.qty;
            after.trade = changed.trade;
            after.cost = changed.cost;
            after.fit = changed.fit;
            after.com = changed.com;
            after.maint = changed.maint;
            after.matType = changed.matType;
            after.labType = changed.labType;
            estimate.updateItem(item, after);
            item = after;
        }
    }
}

void TestPricingTotals::runningTotalsEqualRecalc_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("dispersed");
    QTest::addColumn<bool>("subsections");
    QTest::addColumn<bool>("ownRates");
    QTest::newRow("items only") << 11u << false << false << false;
    QTest::newRow("dispersed and fixed costs, add%") << 12u << true << false << false;
    QTest::newRow("sub-section and a section's own rates") << 13u << false << true << true;
    QTest::newRow("everything") << 14u << true << true << true;
    QTest::newRow("everything, another estimate") << 15u << true << true << true;
}

void TestPricingTotals::runningTotalsEqualRecalc()
{
    QFETCH(quint32, seed);
    QFETCH(bool, dispersed);
    QFETCH(bool, subsections);
    QFETCH(bool, ownRates);
    Estimate estimate(*m_conn, nextNumber());
    generate(estimate, seed, {dispersed, subsections, ownRates}, 50, 60);

    const Snapshot running = estimate.snapshot();
    QVERIFY(running.value("SECTIONMARKUP 0 TOTALSELL") != Money().toString());
    estimate.recalc();
    const QStringList diffs = differences(estimate.snapshot(), running);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join('\n')));
    m_conn->commit();
}

void TestPricingTotals::increaseThenDecreaseRestoresEverything_data()
{
    QTest::addColumn<Item>("item");
    auto make = [](int section, int subsection, int subQty, const char* qty, const char* trade,
                   const char* cost, const char* fit, const char* com, const char* maint, int mat, int lab) {
        Item i = line(section, section == 2 ? 3 : section == 3 ? 2 : 1, qty, trade, cost, fit, com, maint, mat, lab);
        i.subsection = subsection;
        i.subsectionQty = subQty;
        return i;
    };
    QTest::newRow("ordinary line") << make(1, 0, 1, "12", "14.99", "11.2425", "0.35", "0.05", "0", 2, 3);
    QTest::newRow("sub-section line") << make(2, 1, 3, "2.5", "120", "96.0001", "1.7525", "0", "0.125", 10, 10);
    QTest::newRow("types out of range") << make(3, 0, 1, "1", "5", "5", "1", "1", "1", 0, 11);
    QTest::newRow("credit line") << make(4, 0, 1, "-3", "10.0005", "9.5555", "0.3333", "0", "0", 4, 1);
    QTest::newRow("halves everywhere") << make(3, 0, 1, "0.5", "0.0001", "0.0003", "0.0005", "0.0007", "0.0009", 1, 1);
    QTest::newRow("huge line") << make(2, 0, 1, "250000", "999999.9999", "888888.8888", "12.5", "3", "1", 6, 6);
}

void TestPricingTotals::increaseThenDecreaseRestoresEverything()
{
    QFETCH(Item, item);
    Estimate estimate(*m_conn, nextNumber());
    generate(estimate, 21, {true, true, true}, 30, 0);

    const Snapshot before = estimate.snapshot();
    estimate.increase(item);
    QVERIFY(!differences(before, estimate.snapshot()).isEmpty());
    estimate.decrease(item);
    const QStringList diffs = differences(before, estimate.snapshot());
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join('\n')));
}

void TestPricingTotals::rowZeroIsTheWeightedSumOfTheSections()
{
    Estimate estimate(*m_conn, nextNumber());
    generate(estimate, 31, {true, true, true}, 60, 20);
    estimate.recalc();

    // Settings and figures that are not sums.
    const QStringList notSums = [] {
        QStringList c = {"SECTIONNO", "SECTIONID", "SECTIONQTY", "SUBSECTIONCTR", "USESUBSECTIONS", "COMPLETED", "FITADJ",
                         "COMADJ", "MAINTADJ", "COMRATE", "MAINTRATE", "MCD", "TOTALCOMMARKUP",
                         "TOTALMAINTMARKUP", "AVEMARKUP", "FITCOST", "COMCOST", "MAINTCOST", "PSUMS",
                         "GROSSSELLTOTAL", "BUDGETCOST"};
        for (int n = 1; n <= 10; ++n)
            c << QStringLiteral("MATMARKUP%1").arg(n) << QStringLiteral("L%1RATE").arg(n)
              << QStringLiteral("L%1MARKUP").arg(n);
        return c;
    }();
    const QStringList perCopy = {"TRADE", "COST", "FITTIME", "COMTIME", "MAINTTIME"};

    const QMap<QString, Money> total = estimate.row(0);
    QMap<QString, Money> sum;
    for (int s : estimate.sectionNumbers()) {
        const QMap<QString, Money> section = estimate.row(s);
        for (auto it = section.begin(); it != section.end(); ++it) {
            const Money weight = perCopy.contains(it.key()) ? section.value("SECTIONQTY") : Money(1);
            sum[it.key()] += it.value() * weight;
        }
    }
    QVERIFY(!total.isEmpty());
    for (auto it = total.begin(); it != total.end(); ++it) {
        if (notSums.contains(it.key()))
            continue;
        QVERIFY2(it.value() == sum.value(it.key()),
                 qPrintable(QStringLiteral("%1: row 0 %2, sections %3")
                                .arg(it.key(), it.value().toString(), sum.value(it.key()).toString())));
    }
    // The per-copy figures of row 0 are its totals; the estimate's own fixed sums count on row 0 only.
    QCOMPARE(total.value("COST"), total.value("TOTALMATCOST"));
    QCOMPARE(total.value("FITCOST"), total.value("TOTALFITCOST"));
    QCOMPARE(total.value("PSUMS"), estimate.psumTotal());
    QCOMPARE(total.value("PRELIM_TOTAL"), estimate.prelimTotal());
    QCOMPARE(total.value("GROSSSELLTOTAL"),
             sum.value("GROSSSELLTOTAL") + estimate.psumTotal() - sum.value("PSUMS"));
    QVERIFY(estimate.psumTotal() != sum.value("PSUMS"));
}

void TestPricingTotals::sellIsCostPlusUpliftOnEveryRow()
{
    Estimate estimate(*m_conn, nextNumber());
    generate(estimate, 41, {true, true, true}, 60, 20);
    estimate.recalc();

    QList<int> rows = estimate.sectionNumbers();
    rows.prepend(0);
    for (int s : rows) {
        const QMap<QString, Money> r = estimate.row(s);
        const QString where = QStringLiteral("row %1").arg(s);
        Money labourCost, labourUplift, materialUplift;
        for (int n = 1; n <= 10; ++n) {
            const QString l = QStringLiteral("L%1").arg(n);
            QVERIFY2(r[l + "SELL"] == r[l + "COST"] + r[l + "UPLIFT"], qPrintable(where + ' ' + l));
            const QString m = QString::number(n);
            QVERIFY2(r["MATSELL" + m] == r["MATCOST" + m] + r["MATUPLIFT" + m], qPrintable(where + " MAT" + m));
            labourCost += r[l + "COST"];
            labourUplift += r[l + "UPLIFT"];
            materialUplift += r["MATUPLIFT" + m];
        }
        QCOMPARE(r["TOTALFITCOST"], labourCost);
        QCOMPARE(r["TOTALFITUPLIFT"], labourUplift);
        QCOMPARE(r["TOTALMATUPLIFT"], materialUplift);
        for (const char* kind : {"MAT", "FIT", "COM", "MAINT", "", "MATLAB", "MATLABCOM"}) {
            const QString k = QString::fromLatin1(kind);
            QVERIFY2(r["TOTAL" + k + "SELL"] == r["TOTAL" + k + "COST"] + r["TOTAL" + k + "UPLIFT"],
                     qPrintable(where + " TOTAL" + k));
        }
        QCOMPARE(r["TOTALCOST"], r["TOTALMATCOST"] + r["TOTALFITCOST"] + r["TOTALCOMCOST"] + r["TOTALMAINTCOST"]);
        QCOMPARE(r["GROSSSELLTOTAL"], r["TOTALSELL"] + r["PRELIM_TOTAL"] + r["MCDCOST"] + r["PSUMS"]);
        QCOMPARE(r["BUDGETCOST"], r["TOTALCOST"] + r["PRELIM_TOTAL"] + r["PSUMS"]);
    }
}

void TestPricingTotals::largeEstimateNeverOverflows()
{
    // Products far beyond what Firebird's own NUMERIC multiplication holds (9.2e10 at scale 8).
    Estimate estimate(*m_conn, nextNumber());
    Settings s = settings(true);
    s.labRate[0] = dec("99999.99");
    s.matMarkup[0] = dec("37.1234");
    estimate.create(s);
    estimate.addSection(1, 100);
    Item item;
    item.sectionQty = 100;
    item.qty = dec("100000");
    item.trade = dec("987654.3219");
    item.cost = dec("876543.2101");
    item.fit = dec("12.3457");
    estimate.insertItem(item);
    estimate.addPrelim(0, "A", dec("3.75"), Money());

    const QMap<QString, Money> before = estimate.row(1);
    QCOMPARE(before.value("TOTALMATCOST"), dec("8765432101000"));      // 87,654,321,010 x 100
    QCOMPARE(before.value("TOTALFITTIME"), dec("123457000"));
    estimate.recalc();
    const QMap<QString, Money> r = estimate.row(1);
    QCOMPARE(r.value("L1COST"), dec("12345698765430"));                // 123,457,000 h x 99,999.99
    QCOMPARE(r.value("MATUPLIFT1"), dec("3254026420582.634"));          // 37.1234 % of the cost
    QCOMPARE(estimate.row(0).value("PRELIM_TOTAL"), estimate.prelimTotal());
}

// Rows written by other means than the editor may leave values out, and a caller may pass nulls:
// every missing value counts as 0, the totals never become null, and the running totals still
// equal what RECALC_ESTIMATE computes.
void TestPricingTotals::missingValuesCountAsZero()
{
    Estimate estimate(*m_conn, nextNumber());
    generate(estimate, 31, {true, true, false}, 20, 0);
    Connection& db = *m_conn;
    const auto run = [&](const QString& sql) {
        Query q(db, sql);
        q.param("E").setAsString(estimate.number());
        q.execute();
    };
    const Money matCost1 = estimate.row(2).value("MATCOST1");

    // A line with a quantity and a cost but no times, types, item type or sub-section quantity;
    // its totals call passes nulls for what is missing.
    run("INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, QTY, "
        "ACTUALTRADE, ACTUALCOST, FIT, COMTIME, MAINTTIME, MATTYPE, LABTYPE, ITEM_TYPE) "
        "VALUES (:E, 2, 0, 901, 3, 1, 2.5, NULL, 8.125, NULL, NULL, NULL, NULL, NULL, NULL)");
    StoredProc increase(db, QStringLiteral("INCREASE_TOTALS"));
    increase.param("ESTIMATE").setAsString(estimate.number());
    increase.param("SECTIONNO").setAsInteger(2);
    increase.param("SUBSECTIONNO").setAsInteger(0);
    increase.param("SECTIONQTY").setAsInteger(3);
    increase.param("SUBSECTIONQTY").setAsInteger(1);
    increase.param("TOTALCOST").setAsMoney(dec("20.3125"));
    increase.execute();
    // A line with nothing at all, and its totals call with nothing but the section.
    run("INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID) VALUES (:E, 1, 0, 902)");
    StoredProc empty(db, QStringLiteral("INCREASE_TOTALS"));
    empty.param("ESTIMATE").setAsString(estimate.number());
    empty.param("SECTIONNO").setAsInteger(1);
    empty.execute();
    // Costs without section, percentage, spread code or amount, brought in as the Markup tab does.
    run("INSERT INTO PRELIM (ESTIMATE, SECTIONNO, PERCENTAGE, COST, LABMATCOMMAINTALL) VALUES (:E, NULL, NULL, 12, NULL)");
    run("INSERT INTO PRELIM (ESTIMATE, SECTIONNO, PERCENTAGE, COST, LABMATCOMMAINTALL) VALUES (:E, 3, NULL, NULL, NULL)");
    run("INSERT INTO PSUM (ESTIMATE, SECTIONNO, COST) VALUES (:E, NULL, NULL)");
    run("INSERT INTO PSUM (ESTIMATE, SECTIONNO, COST) VALUES (:E, NULL, 7.5)");
    estimate.call(QStringLiteral("CALC_PRELIM"));
    estimate.call(QStringLiteral("CALC_PSUM"));
    estimate.call(QStringLiteral("SET_TOTALS"));

    const Snapshot running = estimate.snapshot();
    for (auto it = running.cbegin(); it != running.cend(); ++it) {
        if (it.key().startsWith(QStringLiteral("SECTIONMARKUP")))
            QVERIFY2(it.value() != QStringLiteral("<null>"), qPrintable(it.key() + QStringLiteral(" is null")));
    }
    // The line of section 2 counts as material type 1, three times over.
    QCOMPARE(estimate.row(2).value("MATCOST1"), matCost1 + dec("60.9375"));
    estimate.recalc();
    const QStringList diffs = differences(estimate.snapshot(), running);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join('\n')));
    QCOMPARE(estimate.row(0).value("PSUMS"), estimate.psumTotal());
    QCOMPARE(estimate.row(0).value("PRELIM_TOTAL"), estimate.prelimTotal());
}

void TestPricingTotals::itemOfMissingSectionIsRefused()
{
    Estimate estimate(*m_conn, nextNumber());
    estimate.create(settings(false));
    estimate.addSection(1, 1);
    Item item;
    item.section = 2;
    item.qty = Money(1);
    item.cost = Money(5);
    try {
        estimate.increase(item);
        QFAIL("INCREASE_TOTALS accepted an item of a section that does not exist");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("Section 2"), qPrintable(e.message()));
    }
}

void TestPricingTotals::sectionRowKeepsRoomUntilItHasFigures()
{
    // The room a section row stores for its figures is there exactly while they are all 0, however
    // the row was written: so it costs no page of its own when the first item comes, and the
    // running totals, RECALC_ESTIMATE and a copy still agree on every column.
    Estimate estimate(*m_conn, nextNumber());
    estimate.create(settings(true));
    estimate.addSection(1, 2);
    estimate.addSection(2, 0);   // no copies: per-unit figures without extended ones
    estimate.addPrelim(0, "A", Money(), dec("100"));
    estimate.recalc();
    // Row by row from row 0: whether the row holds the room.
    auto reserved = [&](const Estimate& e) {
        QList<bool> rows;
        Query q(*m_conn, "SELECT CHAR_LENGTH(SPACE_RESERVE) FROM SECTIONMARKUP WHERE ESTIMATE = :E ORDER BY SECTIONNO");
        q.param("E").setAsString(e.number());
        for (q.open(); !q.eof(); q.next())
            rows << (q.field(q.fieldNames().first()).asInteger() > 0);
        return rows;
    };
    QCOMPARE(reserved(estimate), (QList<bool>{true, true, true}));

    Item first = line(1, 2, "1.5", "10", "8.25", "0.5", "0", "0", 1, 1);
    Item second = line(2, 0, "2", "4", "3", "0", "0", "0", 2, 1);
    estimate.insertItem(first);
    QCOMPARE(reserved(estimate), (QList<bool>{false, false, true}));
    estimate.insertItem(second);
    QCOMPARE(reserved(estimate), (QList<bool>{false, false, false}));
    estimate.deleteItem(first);
    QCOMPARE(reserved(estimate), (QList<bool>{true, true, false}));

    const Snapshot running = estimate.snapshot();
    estimate.recalc();
    QStringList diffs = differences(estimate.snapshot(), running);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join('\n')));

    Estimate copy(*m_conn, nextNumber());
    StoredProc proc(*m_conn, "COPY_ESTIMATE");
    proc.param("OLD_ESTIMATE").setAsString(estimate.number());
    proc.param("NEW_ESTIMATE").setAsString(copy.number());
    proc.execute();
    QCOMPARE(reserved(copy), reserved(estimate));
    m_conn->commit();
}

void TestPricingTotals::bothRolesRunTheProcedures_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("estimator") << "ESTIMATOR";
    QTest::newRow("supervisor") << "SUPERVISOR";
}

void TestPricingTotals::bothRolesRunTheProcedures()
{
    QFETCH(QString, role);
    const QString user = "PRICER_" + role.left(3);
    m_conn->executeImmediate(QStringLiteral("GRANT %1 TO %2").arg(role, user));
    m_conn->commit();

    Connection conn(m_bench->params(user, role));
    conn.connect();
    Estimate estimate(conn, nextNumber());
    estimate.create(settings(true));
    estimate.addSection(1, 2);
    estimate.addPrelim(0, "A", Money(), Money(10));
    Item a;
    a.sectionQty = 2;
    a.qty = Money(3);
    a.trade = dec("4.5");
    a.cost = Money(4);
    a.fit = dec("0.25");
    estimate.insertItem(a);
    Item b = a;
    b.indexId = 0;
    estimate.insertItem(b);
    StoredProc grow(conn, "SPINC_ITEM_INDEXID");
    grow.param("ESTIMATE").setAsString(estimate.number());
    grow.param("CURSORID").setAsInteger(a.indexId);
    grow.execute();
    StoredProc group(conn, "GET_NEXT_ITEM_GROUPID");
    group.param("ESTIMATE").setAsString(estimate.number());
    group.execute();
    QCOMPARE(group.field("NEW_GROUPID").asInteger(), 1);
    for (const char* procedure : {"RECALC_ESTIMATE", "SET_TOTALS", "CALC_PRELIM", "CALC_PSUM"})
        estimate.call(QString::fromLatin1(procedure));
    conn.commit();
    QCOMPARE(estimate.row(0).value("TOTALMATCOST"), Money(48));
}

void TestPricingTotals::userWithoutRoleIsRefused()
{
    Connection conn(m_bench->params(QStringLiteral("NOBODY")));
    conn.connect();
    try {
        StoredProc proc(conn, "RECALC_ESTIMATE");
        proc.param("ESTIMATE").setAsString("T1");
        proc.execute();
        QFAIL("a user without a role ran RECALC_ESTIMATE");
    } catch (const DbError& e) {
        QVERIFY2(e.hasCode(DbError::NoPermission), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestPricingTotals)
#include "test_pricing_totals.moc"
