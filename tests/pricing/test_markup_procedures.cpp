// The Markup tab's procedures on generated estimates (sub-sections, quantities above 1, dispersed
// costs of every spread code and of the whole estimate, fixed sums): each changes its setting on
// exactly the rows it should (one section, or row 0 and every section), and leaves every figure as
// RECALC_ESTIMATE computes it; a refused call leaves every row as it was.
#include "PricingFixture.h"

#include "data/DbError.h"
#include "data/Query.h"
#include "data/StoredProc.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

using namespace Pricing;

namespace {

// Rates, mark-ups and targets are written as decimal text and parsed into Money, so each test can
// state its exact digits.
Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// The procedures' own inputs beside ESTIMATE, in their order; "type" is LAB_TYPE or MAT_TYPE.
struct Call {
    // Also picks which inputs run binds, since each procedure takes a different value input and
    // only some take a type.
    QString procedure;
    // Section 0 is row 0, the whole estimate: the tests expect a call there to reach row 0 and
    // every section.
    int section = 0;
    Money value;
    int type = 0;
    // Leaves the value input unbound, to test the refusal when no value is given.
    bool nullValue = false;
    // Leaves SECTIONNO unbound, to test the refusal when no section is given.
    bool nullSection = false;
    QString otherEstimate = {};   // instead of the test's estimate
};

// Maps a procedure to the name of its value input. SET_LABOUR_RATE and SET_MCD take RATE, the two
// *_MARKUP procedures take MARKUP, the two *_UPLIFT ones take UPLIFT, and anything else, here
// SET_TOTAL_GROSS_MAT_LAB_SELL, takes NEW_GROSS_MAT_LAB_SELL.
QString valueInput(const QString& procedure)
{
    if (procedure == "SET_LABOUR_RATE" || procedure == "SET_MCD")
        return "RATE";
    if (procedure.endsWith("MARKUP"))
        return "MARKUP";
    if (procedure.endsWith("UPLIFT"))
        return "UPLIFT";
    return "NEW_GROSS_MAT_LAB_SELL";
}

// Binds only the inputs the Call asks for and executes. A refusal comes out of execute as the
// DbError that the refusal test catches.
void run(Connection& db, const QString& estimate, const Call& call)
{
    StoredProc proc(db, call.procedure);
    proc.param("ESTIMATE").setAsString(call.otherEstimate.isEmpty() ? estimate : call.otherEstimate);
    // SET_MCD has no section input: it acts on the whole estimate.
    if (call.procedure != "SET_MCD" && !call.nullSection)
        proc.param("SECTIONNO").setAsInteger(call.section);
    if (!call.nullValue)
        proc.param(valueInput(call.procedure)).setAsMoney(call.value);
    // The prefixes cover RATE, MARKUP and UPLIFT for labour, and MARKUP and UPLIFT for material.
    // The gross-sell procedure and SET_MCD get no type.
    if (call.procedure.startsWith("SET_LABOUR"))
        proc.param("LAB_TYPE").setAsInteger(call.type);
    else if (call.procedure.startsWith("SET_MATERIAL"))
        proc.param("MAT_TYPE").setAsInteger(call.type);
    proc.execute();
}

// The whole column name must match. L3RATE, L10MARKUP and MATMARKUP4 are settings, but computed
// figures such as L3COST or MATCOST1 are not, so only the settings land in the map.
bool isSetting(const QString& column)
{
    static const QRegularExpression setting(
        "^(COMRATE|MAINTRATE|MCD|TOTALCOMMARKUP|TOTALMAINTMARKUP|MATMARKUP\\d+|L\\d+RATE|L\\d+MARKUP)$");
    return setting.match(column).hasMatch();
}

// The settings of every row, by "row COLUMN".
QMap<QString, Money> settingsOf(const Estimate& estimate)
{
    // Keys look like "0 L3RATE" or "3 MATMARKUP4". QMap keeps them sorted, so two results can be
    // compared key by key.
    QMap<QString, Money> result;
    QList<int> rows = estimate.sectionNumbers();
    // Row 0 holds the estimate's own settings beside the section rows.
    rows.prepend(0);
    for (int s : rows) {
        const QMap<QString, Money> r = estimate.row(s);
        for (auto it = r.begin(); it != r.end(); ++it) {
            if (isSetting(it.key()))
                result.insert(QStringLiteral("%1 %2").arg(s).arg(it.key()), it.value());
        }
    }
    return result;
}

// Raw Money values have four decimal places, so type slot n gets a material mark-up of 5 +
// 1.2345n, a labour rate of 30 + 5.25n and a labour mark-up of 10 + 3.3333n. For n = 9 these are
// 16.1105, 77.25 and 39.9997, so every type differs.
Settings baseSettings()
{
    Settings s;
    s.mcd = dec("2.5");
    s.comRate = dec("31.50");
    s.comMarkup = dec("12.5");
    s.maintRate = dec("27.25");
    s.maintMarkup = dec("7.3333");
    for (int n = 0; n < 10; ++n) {
        s.matMarkup[n] = Money::fromRaw(50000 + 12345 * n);
        s.labRate[n] = Money::fromRaw(300000 + 52500 * n);
        s.labMarkup[n] = Money::fromRaw(100000 + 33333 * n);
    }
    return s;
}

// Sections 1..4 (quantities 1, 3, 2, 1; a sub-section of three copies in section 2) with random
// lines of labour and material types 1..8, so types 9 and 10 have no cost anywhere; section 5 has
// no lines at all. Dispersed costs of every spread code, fixed and as percentages, of sections and
// of the whole estimate; fixed sums of a section and of the estimate.
void generate(Estimate& estimate, quint32 seed)
{
    // Seeded, so a given seed builds the same estimate on every run.
    QRandomGenerator rng(seed);
    estimate.create(baseSettings());
    // Section 5 gets a quantity but no lines, which the empty-section refusal needs.
    const QMap<int, int> sectionQty = {{1, 1}, {2, 3}, {3, 2}, {4, 1}, {5, 2}};
    for (auto it = sectionQty.begin(); it != sectionQty.end(); ++it)
        estimate.addSection(it.key(), it.value());
    estimate.addSubsection(2, 1, 3);
    // Each dispersed cost gives one of its two amounts and leaves the other empty. Row 0 carries
    // all five spread codes.
    estimate.addPrelim(0, "A", Money(), dec("250"));
    estimate.addPrelim(0, "L", dec("5"), Money());
    estimate.addPrelim(0, "M", dec("1.25"), Money());
    estimate.addPrelim(0, "C", Money(), dec("12.5"));
    estimate.addPrelim(0, "R", dec("3"), Money());
    estimate.addPrelim(1, "M", Money(), dec("80.5"));
    estimate.addPrelim(2, "L", dec("7.5"), Money());
    estimate.addPrelim(3, "A", dec("2.5"), Money());
    estimate.addPrelim(4, "R", Money(), dec("15"));
    estimate.addPrelim(4, "C", dec("10"), Money());
    estimate.addPsum(0, dec("300"));
    estimate.addPsum(2, dec("75.125"));
    // Every section with lines has material types 1 and 4 and labour types 2 and 3.
    for (int s = 1; s <= 4; ++s) {
        for (const auto& [mat, lab] : {std::pair{1, 2}, std::pair{4, 3}}) {
            Item line;
            line.section = s;
            line.sectionQty = sectionQty.value(s);
            line.qty = Money(s + 1);
            line.cost = dec("17.3333");
            line.fit = dec("0.4167");
            line.matType = mat;
            line.labType = lab;
            estimate.insertItem(line);
        }
    }
    for (int i = 0; i < 60; ++i) {
        Item item;
        // bounded's upper bound is exclusive: sections 1 to 4 only.
        item.section = int(rng.bounded(1, 5));
        item.sectionQty = sectionQty.value(item.section);
        // About half of section 2's random lines go into its sub-section of three copies.
        if (item.section == 2 && rng.bounded(2) == 0) {
            item.subsection = 1;
            item.subsectionQty = 3;
        }
        item.qty = Money::fromRaw(rng.bounded(10000, 500000));   // 1 to 50
        // Trade is up to just under 300. Cost is 60 to 100 per cent of it, with the raw product
        // truncated: a trade of 100.0000 at 73 gives 73.0000.
        item.trade = Money::fromRaw(rng.bounded(1, 3000000));
        item.cost = Money::fromRaw(item.trade.raw() * rng.bounded(60, 101) / 100);
        item.fit = Money::fromRaw(rng.bounded(0, 40000));
        item.com = Money::fromRaw(rng.bounded(0, 3000));
        item.maint = Money::fromRaw(rng.bounded(0, 3000));
        // Types 1 to 8 only, which leaves types 9 and 10 without cost for the refusal rows.
        item.matType = int(rng.bounded(1, 9));
        item.labType = int(rng.bounded(1, 9));
        estimate.insertItem(item);
    }
    // The starting figures are recalculated, so any later difference comes from the procedure.
    estimate.recalc();
}

}

// Registers Call so it can be a QTest data column.
Q_DECLARE_METATYPE(Call)

class TestMarkupProcedures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void changesTheNamedRowsAndEveryFigureEqualsRecalc_data();
    void changesTheNamedRowsAndEveryFigureEqualsRecalc();
    void rateIsRoundedHalfEvenToTwoPlaces_data();
    void rateIsRoundedHalfEvenToTwoPlaces();
    void grossTargetIsReachedUpToRounding_data();
    void grossTargetIsReachedUpToRounding();
    void refusalLeavesEveryRowAsItWas_data();
    void refusalLeavesEveryRowAsItWas();
    void estimatorRunsEveryProcedure();

private:
    std::unique_ptr<Workbench> m_bench;
};

void TestMarkupProcedures::initTestCase()
{
    m_bench = Pricing::openWorkbench(QStringLiteral("MK"));
}

void TestMarkupProcedures::cleanup()
{
    // Each data row leaves nothing uncommitted for the next one.
    m_bench->rollbackPending();
}

// Each procedure runs once on row 0 and once on section 3. The column names the setting that
// should change.
void TestMarkupProcedures::changesTheNamedRowsAndEveryFigureEqualsRecalc_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("column");   // the setting changed; empty: every mark-up of the row
    for (int section : {0, 3}) {
        const QString on = section == 0 ? " on row 0" : " on section 3";
        auto add = [&](const char* name, const Call& call, const char* column) {
            QTest::newRow(qPrintable(QString::fromLatin1(name) + on)) << call << QString::fromLatin1(column);
        };
        add("labour rate", {"SET_LABOUR_RATE", section, dec("47.5"), 3}, "L3RATE");
        add("labour mark-up", {"SET_LABOUR_MARKUP", section, dec("33.3333"), 10}, "L10MARKUP");
        add("labour profit", {"SET_LABOUR_UPLIFT", section, dec("123.45"), 2}, "L2MARKUP");
        add("material mark-up", {"SET_MATERIAL_MARKUP", section, dec("-4.5"), 4}, "MATMARKUP4");
        add("material profit", {"SET_MATERIAL_UPLIFT", section, dec("99.99"), 1}, "MATMARKUP1");
        add("gross sell", {"SET_TOTAL_GROSS_MAT_LAB_SELL", section, dec("20000"), 0}, "");
    }
    // SET_MCD takes no section, so it only has a row-0 case.
    QTest::newRow("additional percentage") << Call{"SET_MCD", 0, dec("3.75"), 0} << "MCD";
}

void TestMarkupProcedures::changesTheNamedRowsAndEveryFigureEqualsRecalc()
{
    QFETCH(Call, call);
    QFETCH(QString, column);
    Estimate estimate(m_bench->connection(), m_bench->nextNumber());
    generate(estimate, 7);
    const QMap<QString, Money> before = settingsOf(estimate);
    // The named row's figures before the change. The expected mark-up is derived from them.
    const QMap<QString, Money> target = estimate.row(call.section);

    // What the setting becomes: the value typed, or the mark-up that gives the profit or the
    // gross sell on the row's figures before the change.
    Money expected = call.value;
    // A profit becomes the mark-up that gives it on that type's cost: a profit of 123.45 on an
    // L2COST of 246.90 means 50.
    if (call.procedure == "SET_LABOUR_UPLIFT")
        expected = call.value * Money(100) / target.value(QStringLiteral("L%1COST").arg(call.type));
    else if (call.procedure == "SET_MATERIAL_UPLIFT")
        expected = call.value * Money(100) / target.value(QStringLiteral("MATCOST%1").arg(call.type));
    else if (call.procedure == "SET_TOTAL_GROSS_MAT_LAB_SELL") {
        const Money cost = target.value("TOTALMATLABCOST");
        const Money dispersed = target.value("GROSSMATLABSELL") - target.value("TOTALMATLABSELL")
            - target.value("MATLABMCDCOST");
        const Money uplift = call.value * Money(100) / (Money(100) + target.value("MCD")) - cost - dispersed;
        expected = uplift * Money(100) / cost;
    }
    // Makes sure the call really changes the setting, so the row cannot pass by leaving things as
    // they were.
    QVERIFY(expected != before.value(QStringLiteral("%1 %2").arg(call.section).arg(column.isEmpty() ? "L1MARKUP" : column)));

    run(m_bench->connection(), estimate.number(), call);

    const QMap<QString, Money> after = settingsOf(estimate);
    // No setting may appear or disappear.
    QCOMPARE(after.keys(), before.keys());
    for (auto it = after.begin(); it != after.end(); ++it) {
        // A key such as "3 L3RATE" splits into the row "3" and the column "L3RATE".
        const QString row = it.key().section(' ', 0, 0);
        const QString name = it.key().section(' ', 1);
        // A call on row 0 reaches every row, while a section call reaches only its own.
        const bool namedRow = call.section == 0 || row.toInt() == call.section;
        // The gross-sell call sets every labour and material mark-up of the named rows to the same
        // value.
        const bool namedColumn = column.isEmpty() ? QRegularExpression("^(L\\d+MARKUP|MATMARKUP\\d+)$").match(name).hasMatch()
                                                  : name == column;
        // Every other setting must keep its exact value.
        const Money want = namedRow && namedColumn ? expected : before.value(it.key());
        QVERIFY2(it.value() == want, qPrintable(QStringLiteral("%1: expected %2, got %3")
                                                   .arg(it.key(), want.toString(), it.value().toString())));
    }
    // The stored figures are snapshotted before recalc. An empty difference means the procedure
    // left exactly what a full recalculation computes.
    const Snapshot left = estimate.snapshot();
    estimate.recalc();
    const QStringList diffs = differences(estimate.snapshot(), left);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join('\n')));
}

void TestMarkupProcedures::rateIsRoundedHalfEvenToTwoPlaces_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Half-even rounding: 47.125 keeps the even 2, 47.135 rises to the even 4, and -12.345 keeps
    // the even 4.
    QTest::newRow("half below an even cent") << "47.125" << "47.12";
    QTest::newRow("half below an odd cent") << "47.135" << "47.14";
    QTest::newRow("just above half") << "47.1251" << "47.13";
    QTest::newRow("negative half") << "-12.345" << "-12.34";
    // This is the largest rate that still fits. 9999999.995 would round to 10000000.00, which the
    // refusal rows expect to be refused.
    QTest::newRow("largest rate") << "9999999.9949" << "9999999.99";
}

void TestMarkupProcedures::rateIsRoundedHalfEvenToTwoPlaces()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Estimate estimate(m_bench->connection(), m_bench->nextNumber());
    estimate.create(baseSettings());
    estimate.addSection(1, 2);
    // A row-0 call must set labour type 7's rate on row 0 and on section 1 alike.
    run(m_bench->connection(), estimate.number(), {"SET_LABOUR_RATE", 0, Money::parse(typed), 7});
    QCOMPARE(estimate.row(0).value("L7RATE"), Money::parse(stored));
    QCOMPARE(estimate.row(1).value("L7RATE"), Money::parse(stored));
}

void TestMarkupProcedures::grossTargetIsReachedUpToRounding_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("target");
    QTest::newRow("row 0") << 0 << "2500000";
    QTest::newRow("section 2") << 2 << "1800000.55";
    QTest::newRow("section 1, below the cost") << 1 << "50000";
}

// The mark-up is rounded to four places (half a ten-thousandth of a per cent of the cost, with the
// additional percentage on top) and each type's uplift to four places: the gross misses the target
// by at most about a millionth of the cost and a penny.
void TestMarkupProcedures::grossTargetIsReachedUpToRounding()
{
    QFETCH(int, section);
    QFETCH(QString, target);
    Estimate estimate(m_bench->connection(), m_bench->nextNumber());
    generate(estimate, 11);
    run(m_bench->connection(), estimate.number(), {"SET_TOTAL_GROSS_MAT_LAB_SELL", section, Money::parse(target), 0});
    const QMap<QString, Money> r = estimate.row(section);
    // The allowance is a millionth of the row's cost plus a penny. A cost of 1200000 allows a miss
    // of 1.21.
    const Money miss = (r.value("GROSSMATLABSELL") - Money::parse(target)).abs();
    const Money allowed = r.value("TOTALMATLABCOST").abs() / Money(1000000) + dec("0.01");
    QVERIFY2(miss <= allowed, qPrintable(QStringLiteral("gross %1, target %2").arg(r.value("GROSSMATLABSELL").toString(), target)));
}

// The message is a fragment the error must contain. mcdMinus100 sets the additional percentage to
// -100 before the call. The exception is the name the error must also contain.
void TestMarkupProcedures::refusalLeavesEveryRowAsItWas_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("mcdMinus100");
    QTest::addColumn<QString>("exception");
    auto add = [](const char* name, const Call& call, const char* message, bool minus100 = false,
                  const char* exception = "PRICING_ERROR") {
        QTest::newRow(name) << call << QString::fromLatin1(message) << minus100 << QString::fromLatin1(exception);
    };
    add("section that does not exist", {"SET_LABOUR_RATE", 9, dec("40"), 1}, "Section 9 of estimate");
    add("estimate that does not exist", {"SET_MCD", 0, dec("5"), 0, false, false, "NOSUCH"},
        "Estimate NOSUCH has no totals row");
    add("no section", {"SET_MATERIAL_MARKUP", 0, dec("5"), 1, false, true}, "No section was given");
    add("labour type 0", {"SET_LABOUR_MARKUP", 0, dec("5"), 0}, "Labour type 0 does not exist");
    add("labour type 11", {"SET_LABOUR_UPLIFT", 2, dec("5"), 11}, "Labour type 11 does not exist");
    add("material type 11", {"SET_MATERIAL_UPLIFT", 0, dec("5"), 11}, "Material type 11 does not exist");
    add("no value", {"SET_LABOUR_RATE", 1, Money(), 1, true}, "No labour rate was given");
    // generate never uses types 9 and 10, so they have no cost anywhere.
    add("profit on no labour cost, row 0", {"SET_LABOUR_UPLIFT", 0, dec("100"), 9}, "Labour type 9 has no cost in the whole estimate");
    add("profit on no material cost, section", {"SET_MATERIAL_UPLIFT", 3, dec("100"), 10}, "Material type 10 has no cost in section 3");
    // Section 5 has a quantity but no lines.
    add("gross sell of an empty section", {"SET_TOTAL_GROSS_MAT_LAB_SELL", 5, dec("1000"), 0}, "no material or labour cost in section 5");
    // With MCD at -100, the 100 + MCD divisor in the first test's gross formula becomes zero.
    add("gross sell with add% -100", {"SET_TOTAL_GROSS_MAT_LAB_SELL", 0, dec("1000"), 0}, "-100", true);
    // This value rounds half-even to 10000000.00, one step past the largest rate stored.
    add("rate too large", {"SET_LABOUR_RATE", 0, dec("9999999.995"), 4}, "does not fit");
    add("add% too large", {"SET_MCD", 0, dec("100000"), 0}, "does not fit");
    // Section 6's only line has a fit of one raw unit, so any profit needs a huge mark-up.
    add("profit on a cost of a ten-thousandth", {"SET_LABOUR_UPLIFT", 6, dec("900000000000000"), 1},
        "needs a mark-up too large to be held");
    // A mark-up that fits but gives an uplift beyond four places' range: the totals refuse it.
    add("gross sell on a cost of a ten-thousandth", {"SET_TOTAL_GROSS_MAT_LAB_SELL", 6, dec("900000000000000"), 0},
        "needs a mark-up too large to be held");
    // Here the mark-up itself is taken, but the totals it produces overflow: a different exception
    // name.
    add("uplift too large", {"SET_LABOUR_MARKUP", 1, dec("900000000000000"), 2}, "too large to be held", false,
        "PRICING_OVERFLOW");
}

void TestMarkupProcedures::refusalLeavesEveryRowAsItWas()
{
    QFETCH(Call, call);
    QFETCH(QString, message);
    QFETCH(bool, mcdMinus100);
    QFETCH(QString, exception);
    Estimate estimate(m_bench->connection(), m_bench->nextNumber());
    generate(estimate, 5);
    // Section 6: one line of a ten-thousandth of an hour.
    estimate.addSection(6, 1);
    Item tiny;
    tiny.section = 6;
    tiny.qty = Money(1);
    tiny.fit = Money::fromRaw(1);
    estimate.insertItem(tiny);
    // This change is made before the snapshot, so it counts as part of the starting state.
    if (mcdMinus100)
        run(m_bench->connection(), estimate.number(), {"SET_MCD", 0, Money(-100), 0});
    const Snapshot before = estimate.snapshot();
    // The call must throw, and the error must carry both the exception name and the message.
    try {
        run(m_bench->connection(), estimate.number(), call);
        QFAIL("the call was not refused");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(exception), qPrintable(e.message()));
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // Compares every row, not just the one the call named.
    const QStringList diffs = differences(before, estimate.snapshot());
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join('\n')));
}

// An estimator may run every procedure; what is left is committed and still equals RECALC_ESTIMATE.
void TestMarkupProcedures::estimatorRunsEveryProcedure()
{
    // A separate connection for the estimator. Each call is committed so that its changes stay.
    Connection conn(m_bench->estimator(QStringLiteral("MARKUP_EST")));
    conn.connect();
    Estimate estimate(conn, m_bench->nextNumber());
    generate(estimate, 3);
    conn.commit();
    const QList<Call> calls = {
        {"SET_LABOUR_RATE", 0, dec("51.255"), 1},       {"SET_LABOUR_RATE", 2, dec("44"), 2},
        {"SET_LABOUR_MARKUP", 0, dec("12"), 3},         {"SET_LABOUR_MARKUP", 4, dec("18.5"), 4},
        {"SET_LABOUR_UPLIFT", 0, dec("500"), 5},        {"SET_LABOUR_UPLIFT", 1, dec("40"), 1},
        {"SET_MATERIAL_MARKUP", 0, dec("9"), 6},        {"SET_MATERIAL_MARKUP", 3, dec("11"), 7},
        {"SET_MATERIAL_UPLIFT", 0, dec("300"), 8},      {"SET_MATERIAL_UPLIFT", 2, dec("30"), 2},
        {"SET_TOTAL_GROSS_MAT_LAB_SELL", 0, dec("150000"), 0}, {"SET_TOTAL_GROSS_MAT_LAB_SELL", 4, dec("9000"), 0},
        {"SET_MCD", 0, dec("1.5"), 0},
    };
    for (const Call& call : calls) {
        run(conn, estimate.number(), call);
        conn.commit();
    }
    const Snapshot left = estimate.snapshot();
    // The section-2 rate survives the later calls, which set mark-ups and MCD but no rate.
    QCOMPARE(estimate.row(2).value("L2RATE"), dec("44"));
    // The row-0 SET_MCD call reaches section 3 too.
    QCOMPARE(estimate.row(3).value("MCD"), dec("1.5"));
    estimate.recalc();
    const QStringList diffs = differences(estimate.snapshot(), left);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join('\n')));
    conn.commit();
}

QTEST_GUILESS_MAIN(TestMarkupProcedures)
#include "test_markup_procedures.moc"
