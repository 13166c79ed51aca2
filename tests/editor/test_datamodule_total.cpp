// The totals data module against a real database: the cost of a dispersed cost typed as a
// percentage (every spread code, bases of either sign, the estimate-wide row), the G.P. percentages
// of the markup rows, the rules applied when a cost row is posted, and the procedure calls, which
// commit or roll back and raise the error again.
#include "PricingFixture.h"
#include "TestSupport.h"

#include "data/DbError.h"
#include "data/Query.h"
#include "editor/TDataModuleTotal.h"
#include "platform/Dialogs.h"
#include "platform/FirebirdEnvironment.h"

#include <QtTest>

using namespace Pricing;

namespace {

Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// Runs one statement with its :E parameter bound to the estimate number and leaves the transaction
// open. Callers commit or roll back themselves, and failedProcedureRollsBackAndRaises depends on
// the uncommitted update still holding row 0.
void execute(Connection& db, const QString& sql, const QString& estimate)
{
    Query q(db, sql);
    q.param("E").setAsString(estimate);
    q.execute();
}

}

// Each test slot builds its own estimate through createEstimate and its own TDataModuleTotal
// through module. Tests share only the workbench and the scripted dialogs.
class TestDataModuleTotal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void percentOfRoundsOnceFromTwoPlaces_data();
    void percentOfRoundsOnceFromTwoPlaces();
    void calcPrelimCost_data();
    void calcPrelimCost();
    void grossProfitOfEveryPair();
    void grossProfitIsEmptyWithoutSell_data();
    void grossProfitIsEmptyWithoutSell();
    void markupRowsAreAllReadWithTheirFormats();
    void postedCostRowsFollowTheRules();
    void proceduresCommit();
    void failedProcedureRollsBackAndRaises();
    void recalculationsCommit();

private:
    // Sections 1 (material 200, fitting 120, commissioning 30, maintenance 12.5), 2 (a credit
    // line: material -200, nothing else) and 3 (no lines); row 0 holds their sums.
    QString createEstimate();
    std::unique_ptr<TDataModuleTotal> module(const QString& estimate);

    // Created once in initTestCase and used by every test. Its connection is a separate attachment
    // from each module's dbEstimate, which is how the tests see whether the module's work was
    // committed.
    std::unique_ptr<Workbench> m_bench;
};

void TestDataModuleTotal::initTestCase()
{
    // The Firebird environment is set up before the workbench is made, since the workbench's
    // connection is used from the first test on.
    setupFirebirdEnvironment(TestSupport::binDir());
    m_bench = std::make_unique<Workbench>(QStringLiteral("DT"));
}

void TestDataModuleTotal::init()
{
    // Before each test the dialogs are scripted, so that what the module shows is recorded for
    // Dialogs::shownTexts instead of waiting for a user; calcPrelimCost compares that record.
    TestSupport::scriptDialogs();
}

void TestDataModuleTotal::cleanup()
{
    // Whatever a test left uncommitted on the workbench connection is rolled back, so a test that
    // stops at a failed comparison cannot carry locks or rows into the next one.
    m_bench->rollbackPending();
}

QString TestDataModuleTotal::createEstimate()
{
    // Each call takes the workbench's next number, which keeps one test's rows apart from
    // another's.
    Estimate estimate(m_bench->connection(), m_bench->nextNumber());
    Settings s;
    s.comRate = Money(30);
    s.maintRate = Money(25);
    // fill gives every labour type the same rate and markup, so the labour cost of a line does not
    // depend on which type it gets.
    s.labRate.fill(Money(40));
    s.labMarkup.fill(Money(25));
    s.matMarkup.fill(Money(10));
    estimate.create(s);
    estimate.addSection(1, 1);
    estimate.addSection(2, 1);
    estimate.addSection(3, 1);
    Item line;
    line.qty = Money(2);
    line.cost = Money(100);
    line.fit = dec("1.5");
    line.com = dec("0.5");
    line.maint = dec("0.25");
    // Per unit times qty 2, the line costs material 100×2 = 200, fitting 1.5×2 h×40 = 120,
    // commissioning 0.5×2 h×30 = 30 and maintenance 0.25×2 h×25 = 12.5. These are the bases
    // calcPrelimCost spreads over in section 1.
    estimate.insertItem(line);
    Item credit;
    credit.section = 2;
    // Qty -1 at cost 200 gives material -200 with no labour. Section 2 therefore has a negative
    // base, and row 0's material sums to 200 + -200 = 0.
    credit.qty = Money(-1);
    credit.cost = Money(200);
    estimate.insertItem(credit);
    // The totals are recalculated and committed before any module is built, because the module
    // reads through its own attachment and would not see uncommitted rows.
    estimate.recalc();
    m_bench->connection().commit();
    return estimate.number();
}

std::unique_ptr<TDataModuleTotal> TestDataModuleTotal::module(const QString& estimate)
{
    // The module gets connection parameters, not the workbench connection, so its dbEstimate is a
    // separate attachment with its own transactions.
    auto dm = std::make_unique<TDataModuleTotal>(m_bench->params());
    dm->EstimateNo = estimate;
    return dm;
}

// The section the module's markup rows show under number `no` (none when they show none).
static SectionRef listed(TDataModuleTotal& dm, int no)
{
    // The markup query is opened only when not yet active, so several calls in one test reuse the
    // same rows. A number with no row, 9 in calcPrelimCost_data, is refused there with the no-cost
    // message.
    if (!dm.qryMarkup.active())
        dm.OpenMarkup();
    return SectionRef::listed(dm.qryMarkup, no);
}

// The percentage is taken to two places, half to even, and the product is rounded once to four
// places. For example, 12.345 % becomes 12.34 %, and 162.5 × 12.34 % = 20.0525. Likewise, 0.0003 ×
// 50 % = 0.00015 goes to the even 0.0002, and 0.0001 × 50 % = 0.00005 goes to 0.
void TestDataModuleTotal::percentOfRoundsOnceFromTwoPlaces_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("percentage");
    QTest::addColumn<QString>("cost");
    QTest::newRow("333.3333 x 7.5 %") << "333.3333" << "7.5" << "25";          // 24.9999975
    QTest::newRow("-0.5 % of 200") << "200" << "-0.5" << "-1";
    QTest::newRow("12.345 % is 12.34 %") << "162.5" << "12.345" << "20.0525";  // not 12.35 %: 20.0688
    QTest::newRow("12.355 % is 12.36 %") << "100" << "12.355" << "12.36";
    QTest::newRow("half to even, down") << "0.0001" << "50" << "0";
    QTest::newRow("half to even, up") << "0.0003" << "50" << "0.0002";
    QTest::newRow("negative half") << "-0.0003" << "50" << "-0.0002";
    // 987654321.1234 × 0.3333 is exactly 329185185.23042922, seventeen significant digits, so only
    // decimal arithmetic lands on 329185185.2304.
    QTest::newRow("beyond a double's digits") << "987654321.1234" << "33.33" << "329185185.2304";
}

// percentOf is static, so these rows need no estimate or database.
void TestDataModuleTotal::percentOfRoundsOnceFromTwoPlaces()
{
    QFETCH(QString, base);
    QFETCH(QString, percentage);
    QFETCH(QString, cost);
    QCOMPARE(TDataModuleTotal::percentOf(Money::parse(base), Money::parse(percentage)), Money::parse(cost));
}

void TestDataModuleTotal::calcPrelimCost_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("percentage");
    QTest::addColumn<QString>("cost");      // empty: refused
    QTest::addColumn<QString>("message");   // shown on a refusal
    // Each refusal text names the cost the code needed, with its second line after a carriage
    // return.
    const char* noLabour = "The selected Section(s) contain no Labour cost to spread Input entry over!\rEntry Cancelled.";
    const char* noMaterial = "The selected Section(s) contain no Material cost to spread Input entry over!\rEntry Cancelled.";
    const char* noCost = "The selected Section(s) contain No Cost to spread Input entry over!\rEntry Cancelled.";
    auto add = [](const char* name, int section, const char* code, const char* p, const char* cost,
                  const char* message = "") {
        QTest::newRow(name) << section << QString::fromLatin1(code) << QString::fromLatin1(p)
                            << QString::fromLatin1(cost) << QString::fromUtf8(message);
    };
    add("L of fitting 120", 1, "L", "10", "12");
    add("M of material 200, -0.5 %", 1, "M", "-0.5", "-1");
    add("m typed in lower case", 1, "m", "7.5", "15");
    add("C of commissioning 30", 1, "C", "10", "3");
    add("R of maintenance 12.5", 1, "R", "10", "1.25");
    add("A of all four, 362.5", 1, "A", "10", "36.25");
    add("an unknown code is A", 1, "x", "10", "36.25");
    add("0 % of a cost", 1, "L", "0", "0");
    add("negative base", 2, "M", "10", "-20");
    // The signs multiply as usual: -0.5 % of -200 gives +1, and 12.34 % of -200 gives -24.68.
    add("negative base and percentage", 2, "M", "-0.5", "1");
    add("all four of a negative base", 2, "A", "12.345", "-24.68");
    add("no labour in the section", 2, "L", "10", "", noLabour);
    // An empty base is refused even at 0 %, while 0 % of a base that exists gives 0.
    add("no cost at all, 0 %", 3, "A", "0", "", noCost);
    add("row 0: fitting of every section", 0, "L", "12.345", "14.808");
    add("row 0: material cancels out", 0, "M", "5", "", noMaterial);
    add("row 0: all four", 0, "A", "12.345", "20.0525");
    add("a section that is gone", 9, "A", "10", "", noCost);
}

void TestDataModuleTotal::calcPrelimCost()
{
    QFETCH(int, section);
    QFETCH(QString, code);
    QFETCH(QString, percentage);
    QFETCH(QString, cost);
    QFETCH(QString, message);
    // Each row starts from a new estimate, so earlier rows leave nothing behind in it.
    const auto dm = module(createEstimate());
    const std::optional<Money> result = dm->CalcPrelimCost(listed(*dm, section), code, Money::parse(percentage));
    // An empty expected cost means a refusal: no value, and exactly one Information dialog
    // carrying the row's message. An accepted value shows no dialog at all.
    if (cost.isEmpty()) {
        QVERIFY(!result);
        QCOMPARE(Dialogs::shownTexts(), QStringList{message});
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Information);
    } else {
        QVERIFY(result);
        QCOMPARE(*result, Money::parse(cost));
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }
}

// Every G.P.% field reads its own uplift and sell: each pair is given values no other pair has.
void TestDataModuleTotal::grossProfitOfEveryPair()
{
    const QString estimate = createEstimate();
    QStringList assignments;
    int n = 0;
    for (const auto& gp : TDataModuleTotal::grossProfitFields()) {
        ++n;
        // Pair n gets uplift n and sell 100 + 7n, e.g. pair 3 gets 3 and 121. The ratio n / (100 +
        // 7n) rises with n, so no two pairs share it, and a field reading a neighbour's columns
        // comes out wrong.
        assignments << QStringLiteral("%1 = %2, %3 = %4").arg(gp.uplift).arg(n).arg(gp.sell).arg(100 + n * 7);
    }
    // The column names from grossProfitFields go straight into one UPDATE on section 2. It is
    // committed so that the module's attachment can read it.
    execute(m_bench->connection(),
            "UPDATE SECTIONMARKUP SET " + assignments.join(", ") + " WHERE ESTIMATE = :E AND SECTIONNO = 2", estimate);
    m_bench->connection().commit();

    const auto dm = module(estimate);
    dm->OpenMarkup();
    QVERIFY(dm->qryMarkup.locate("SECTIONNO", {2}));
    n = 0;
    for (const auto& gp : TDataModuleTotal::grossProfitFields()) {
        ++n;
        // G.P. % is uplift × 100 / sell in Money arithmetic, so pair 3 expects 300 / 121.
        const Money expected = Money(n) * Money(100) / Money(100 + n * 7);
        QVERIFY2(dm->qryMarkup.field(gp.field).asMoney() == expected,
                 qPrintable(gp.field + ": " + dm->qryMarkup.field(gp.field).asString()));
    }
    // The G.P. fields are displayed with two decimals.
    QCOMPARE(dm->qryMarkup.field("GPLab10").displayFormat(), QStringLiteral("0.00"));
}

void TestDataModuleTotal::grossProfitIsEmptyWithoutSell_data()
{
    QTest::addColumn<QString>("uplift");
    QTest::addColumn<QString>("sell");
    QTest::addColumn<QString>("percent");   // empty: no value
    // 25 of 125 gives 20, -20 of 80 gives -25, and 1 of 3 gives 33.3333 at four places. A sell of
    // 0 or below leaves the field null.
    QTest::newRow("a fifth of the sell") << "25" << "125" << "20";
    QTest::newRow("no uplift") << "0" << "80" << "0";
    QTest::newRow("sell 0") << "10" << "0" << "";
    QTest::newRow("negative sell") << "10" << "-50" << "";
    QTest::newRow("a third, four places") << "1" << "3" << "33.3333";
    QTest::newRow("a loss") << "-20" << "80" << "-25";
}

void TestDataModuleTotal::grossProfitIsEmptyWithoutSell()
{
    QFETCH(QString, uplift);
    QFETCH(QString, sell);
    QFETCH(QString, percent);
    const QString estimate = createEstimate();
    // L9 is given uplift 1 and sell 2 on the same row, so a GPLab10 that read the neighbouring
    // pair would show 50.
    execute(m_bench->connection(),
            QStringLiteral("UPDATE SECTIONMARKUP SET L10UPLIFT = %1, L10SELL = %2, L9UPLIFT = 1, L9SELL = 2 "
                           "WHERE ESTIMATE = :E AND SECTIONNO = 0")
                .arg(uplift, sell),
            estimate);
    m_bench->connection().commit();
    const auto dm = module(estimate);
    dm->OpenMarkup();
    const Field& gp = dm->qryMarkup.field("GPLab10");
    if (percent.isEmpty()) {
        // Null displays as an empty text, not as 0.00.
        QVERIFY(gp.isNull());
        QCOMPARE(gp.displayText(), QString());
    } else {
        QCOMPARE(gp.asMoney(), Money::parse(percent));
    }
    // A real zero still shows as 0.00, which tells it apart from the null of a missing sell.
    if (percent == "0")
        QCOMPARE(gp.displayText(), QStringLiteral("0.00"));
}

void TestDataModuleTotal::markupRowsAreAllReadWithTheirFormats()
{
    const auto dm = module(createEstimate());
    dm->OpenMarkup();
    // There are rows 0 to 3, with row 0 current first. Its material is 200 + -200 = 0, and its
    // fitting is the 120 of section 1 alone.
    QCOMPARE(dm->qryMarkup.recordCount(), 4);
    QCOMPARE(dm->qryMarkup.recNo(), 0);
    QCOMPARE(dm->qryMarkup.field("SECTIONNO").asInteger(), 0);
    QCOMPARE(dm->qryMarkup.field("TOTALMATCOST").asMoney(), Money(0));
    QCOMPARE(dm->qryMarkup.field("TOTALFITCOST").asMoney(), Money(120));
    // Hours, of a labour type or of every kind, as one time with three decimals.
    const std::pair<const char*, const char*> formats[] = {
        {"L1FIT", "0.000"},         {"L10FIT", "0.000"},            {"L3RATE", "#,###,##0.00"},
        {"MATMARKUP4", "0.00"},     {"L4MARKUP", "#,###,##0.00"},   {"MCD", "0.0000"},
        {"AVEMARKUP", "0.00"},      {"TOTALCOMTIME", "0.000"},      {"GROSSSELLTOTAL", "#,###,##0.00"},
        {"GPTotal", "0.00"},        {"TOTALFITTIME", "0.000"},      {"BUDGETCOST", "#,###,##0.00"},
    };
    for (const auto& [name, format] : formats)
        QCOMPARE(dm->qryMarkup.field(QString::fromLatin1(name)).displayFormat(), QString::fromLatin1(format));
    // MCD carries the label Add% as well as four decimals.
    QCOMPARE(dm->qryMarkup.field("MCD").displayLabel(), QStringLiteral("Add%"));
}

// A posted row takes the estimate, section 0 when none was chosen and a known spread code; the
// update objects write inserts, changes and deletes.
void TestDataModuleTotal::postedCostRowsFollowTheRules()
{
    const QString estimate = createEstimate();
    const auto dm = module(estimate);
    dm->OpenPrelims();
    QVERIFY(dm->qryPrelim.isEmpty());

    struct Case {
        const char* typed;
        const char* stored;
    };
    // Each case types a code and expects the stored one: lower case is raised (r to R, m to M),
    // and an unknown or empty code becomes A.
    for (const Case& c : {Case{"r", "R"}, Case{"x", "A"}, Case{"", "A"}, Case{"m", "M"}}) {
        // The after-post handler is taken off for the post and the applied updates, and put back
        // afterwards, so only the rules the post itself applies are under test.
        const auto afterPost = std::exchange(dm->qryPrelim.afterPost, {});
        dm->qryPrelim.append();
        // ESTIMATE is typed as OTHER and SECTIONNO is left unset. The checks after post show the
        // module replacing the first with its own estimate and filling the second with 0.
        dm->qryPrelim.field("ESTIMATE").setAsString("OTHER");
        dm->qryPrelim.field("DESCRIPTION").setAsString(QStringLiteral("Spread %1").arg(c.typed));
        dm->qryPrelim.field("LABMATCOMMAINTALL").setAsString(QString::fromLatin1(c.typed));
        dm->qryPrelim.field("COST").setAsMoney(Money(5));
        dm->qryPrelim.post();
        QCOMPARE(dm->qryPrelim.field("LABMATCOMMAINTALL").asString(), QString::fromLatin1(c.stored));
        QCOMPARE(dm->qryPrelim.field("ESTIMATE").asString(), estimate);
        QCOMPARE(dm->qryPrelim.field("SECTIONNO").asInteger(), 0);
        // applyUpdates writes the posted insert through the query's update objects on dbEstimate.
        dm->dbEstimate.applyUpdates({&dm->qryPrelim});
        dm->qryPrelim.afterPost = afterPost;
    }
    dm->OpenPrelims();
    QCOMPARE(dm->qryPrelim.recordCount(), 4);
    // Section 0 is listed under the name " ALL SECTIONS", leading blank included.
    QCOMPARE(dm->qryPrelim.field("SECTIONNAME").asString(), QStringLiteral(" ALL SECTIONS"));

    // The update object's modify and delete statements: the first row moves to section 2 with
    // code C, the second goes.
    dm->qryPrelim.afterPost = {};
    // The first row's ID is kept so it can be found after reopening. The lower-case c typed below
    // is stored as C, and the section name follows the new section number.
    const qint64 moved = dm->qryPrelim.field("ID").asInteger();
    dm->qryPrelim.edit();
    dm->qryPrelim.field("SECTIONNO").setAsInteger(2);
    dm->qryPrelim.field("LABMATCOMMAINTALL").setAsString("c");
    dm->qryPrelim.post();
    dm->qryPrelim.next();
    dm->qryPrelim.deleteRecord();
    // One applyUpdates writes both the change and the delete, leaving 4 - 1 = 3 rows.
    dm->dbEstimate.applyUpdates({&dm->qryPrelim});
    dm->OpenPrelims();
    QCOMPARE(dm->qryPrelim.recordCount(), 3);
    QVERIFY(dm->qryPrelim.locate("ID", {moved}));
    QCOMPARE(dm->qryPrelim.field("SECTIONNO").asInteger(), 2);
    QCOMPARE(dm->qryPrelim.field("LABMATCOMMAINTALL").asString(), QStringLiteral("C"));
    QCOMPARE(dm->qryPrelim.field("SECTIONNAME").asString(), QStringLiteral("Section 2"));

    // A non-dispersed cost likewise takes the estimate and section 0.
    dm->OpenPSums();
    dm->qryPSum.afterPost = {};
    dm->qryPSum.append();
    dm->qryPSum.field("ESTIMATE").setAsString("OTHER");
    dm->qryPSum.field("DESCRIPTION").setAsString("Provisional");
    // A seven-digit cost with cents must come back unchanged.
    dm->qryPSum.field("COST").setAsMoney(dec("1234567.89"));
    dm->qryPSum.post();
    dm->dbEstimate.applyUpdates({&dm->qryPSum});
    dm->OpenPSums();
    QCOMPARE(dm->qryPSum.recordCount(), 1);
    QCOMPARE(dm->qryPSum.field("ESTIMATE").asString(), estimate);
    QCOMPARE(dm->qryPSum.field("SECTIONNO").asInteger(), 0);
    QCOMPARE(dm->qryPSum.field("COST").asMoney(), dec("1234567.89"));
}

void TestDataModuleTotal::proceduresCommit()
{
    const QString estimate = createEstimate();
    const auto dm = module(estimate);
    // 47.125 for labour type 10 in section 1 is read back below as 47.12, two places.
    dm->SetLabourRate(listed(*dm, 1), dec("47.125"), 10);
    dm->SetLabourMarkup(listed(*dm, 0), dec("30"), 1);
    dm->SetLabourUplift(listed(*dm, 1), dec("60"), 1);
    dm->SetMaterialMarkup(listed(*dm, 1), dec("12.5"), 1);
    dm->SetMaterialUplift(listed(*dm, 1), dec("-10"), 1);
    dm->SetMcd(dec("2.5"));
    dm->SetTotalGrossMatLabSell(listed(*dm, 1), dec("500"));
    // Every procedure call ends its own transaction, so none is left open afterwards.
    QVERIFY(!dm->dbEstimate.inTransaction());

    // Read through another attachment: everything was committed.
    Estimate other(m_bench->connection(), estimate);
    // This Estimate reads through the workbench connection, not dbEstimate, so it sees only what
    // the module committed.
    const QMap<QString, Money> section = other.row(1);
    QCOMPARE(section.value("L10RATE"), dec("47.12"));
    // SetMcd takes no section; its value is found on section 3's row, which none of the calls
    // above named.
    QCOMPARE(other.row(3).value("MCD"), dec("2.5"));
    // The gross sell is compared within 0.01 of 500 rather than exactly.
    QVERIFY((section.value("GROSSMATLABSELL") - Money(500)).abs() < dec("0.01"));
    dm->OpenMarkup();
    QVERIFY(dm->qryMarkup.locate("SECTIONNO", {1}));
    // The module's own markup query, reopened, shows the stored rate too.
    QCOMPARE(dm->qryMarkup.field("L10RATE").asMoney(), dec("47.12"));
}

// Another attachment holds row 0: the call fails after its wait, is rolled back and raises the
// server's error; once the row is free the same call goes through.
void TestDataModuleTotal::failedProcedureRollsBackAndRaises()
{
    const QString estimate = createEstimate();
    const auto dm = module(estimate);
    // A one-second lock wait makes the blocked call fail quickly instead of waiting on the
    // workbench's uncommitted update.
    dm->dbEstimate.setLockTimeoutSeconds(1);
    Connection& other = m_bench->connection();
    // The update is left uncommitted, so the workbench connection holds row 0 while SetMcd tries
    // to write it.
    execute(other, "UPDATE SECTIONMARKUP SET SECTIONNAME = ' ALL SECTIONS' WHERE ESTIMATE = :E AND SECTIONNO = 0",
            estimate);
    QVERIFY_THROWS_EXCEPTION(DbError, dm->SetMcd(dec("4")));
    // After the failure the module's transaction has been rolled back, not left open.
    QVERIFY(!dm->dbEstimate.inTransaction());
    // Rolling back other releases row 0 for the final SetMcd.
    other.rollback();

    try {
        // Section 3 has no lines, so the server refuses an uplift for labour type 1 there. The
        // module passes the server's message on in a DbError.
        dm->SetLabourUplift(listed(*dm, 3), dec("10"), 1);
        QFAIL("a profit on no cost was accepted");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("Labour type 1 has no cost in section 3"), qPrintable(e.message()));
    }
    QVERIFY(!dm->dbEstimate.inTransaction());

    dm->SetMcd(dec("4"));
    // The call that goes through is read back through the other connection, so it was committed.
    QCOMPARE(Estimate(other, estimate).row(0).value("MCD"), dec("4"));
}

void TestDataModuleTotal::recalculationsCommit()
{
    const QString estimate = createEstimate();
    const auto dm = module(estimate);
    Connection& other = m_bench->connection();
    // A dispersed cost of 10 % on fitting in section 1 is stored with cost 0. RecalcDispersedCosts
    // works it out as 10 % of 120 = 12 in row 0's PRELIM_TOTAL.
    execute(other,
            "INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, COST, LABMATCOMMAINTALL) "
            "VALUES (:E, 1, 'Access', 10, 0, 'L')",
            estimate);
    // A non-dispersed cost of 75 at section 0, expected in row 0's PSUMS.
    execute(other, "INSERT INTO PSUM (ESTIMATE, SECTIONNO, DESCRIPTION, COST) VALUES (:E, 0, 'Provisional', 75)",
            estimate);
    other.commit();

    dm->RecalcDispersedCosts(true, true);
    QVERIFY(!dm->dbEstimate.inTransaction());
    Estimate read(other, estimate);
    QCOMPARE(read.row(0).value("PRELIM_TOTAL"), Money(12));
    QCOMPARE(read.row(0).value("PSUMS"), Money(75));
    // Ends what the reads started on other before it writes again.
    other.commit();

    // An item written by another attachment counts once the estimate is recalculated.
    execute(other,
            "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, UN, ITEM_TYPE, "
            "QTY, ACTUALCOST, MATTYPE, LABTYPE) VALUES (:E, 3, 0, 99, 1, 1, 'SP_NON_DB', 'N', 1, 50, 1, 1)",
            estimate);
    other.commit();
    // The item was a material cost of 50 at qty 1 in section 3, which had no lines, so the
    // recalculation takes section 3's TOTALMATCOST from 0 to 50.
    dm->ReCalcEstimate();
    QVERIFY(!dm->dbEstimate.inTransaction());
    QCOMPARE(read.row(3).value("TOTALMATCOST"), Money(50));
}

QTEST_MAIN(TestDataModuleTotal)
#include "test_datamodule_total.moc"
