// The global parts update on a real database: the statements carry only what the record sets and
// chooses; the update changes the chosen manufacturer's parts and nothing else, raises prices with
// one half-even rounding, refuses what it cannot run before writing, lets only SUPERVISOR run it,
// and saves the window's manufacturer row after the parts are committed.
#include "masterdata/GlobalUpdateStatements.h"
#include "masterdata/TDataModulePartMaint.h"

#include "CatalogueSql.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "data/Query.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QTest>
#include <functional>
#include <memory>

namespace {

using namespace CatalogueSql;

// %1 takes the manufacturer code. CHANGEDBY is read last to show the user name as it was stored.
const QString PartsOf = QStringLiteral(
    "SELECT UN, NET1, NET2, MATTYPE, LABTYPE, FAVORITE, PDISC, DISC1, SUP1, PREFSUP, CHANGEDBY FROM PART "
    "WHERE MANUFACTURER = %1 ORDER BY UN");
// SELECT * on whole tables so that before/after comparisons catch a change in any column.
const QString AllParts = QStringLiteral("SELECT * FROM PART ORDER BY UN");
const QString ManRows = QStringLiteral("SELECT * FROM MAN ORDER BY CODE");
const QString ManSubRows = QStringLiteral("SELECT * FROM MANSUB ORDER BY CODE, SUBCODE");

// The SET columns of a statement, in order, and its conditions.
QStringList setColumns(const QString& sql)
{
    // Takes the text between "SET " and "\nWHERE", splits it at ",\n" and keeps the first word of
    // each line. For example, "SET Net1 = ...,\nNet2 = ...\nWHERE ..." gives Net1 and Net2. It
    // relies on each assignment standing on its own line.
    const int set = sql.indexOf(QLatin1String("SET "));
    const int where = sql.indexOf(QLatin1String("\nWHERE"));
    QStringList columns;
    for (const QString& line : sql.mid(set + 4, where - set - 4).split(QStringLiteral(",\n")))
        columns << line.trimmed().section(QLatin1Char(' '), 0, 0);
    return columns;
}

QStringList conditions(const QString& sql)
{
    // Everything from the WHERE line to the end, one condition per line, such as "WHERE
    // Manufacturer = :Manufacturer" and then "AND Range = :Range".
    return sql.mid(sql.indexOf(QLatin1String("\nWHERE")) + 1).split(QLatin1Char('\n'));
}

// The window's manufacturer row, edited on an attachment of its own and kept cached until saved.
void editManufacturerRow(Query& man)
{
    // The key field lets the cached update find the row again when it is saved.
    man.setKeyFields({QStringLiteral("MAN.CODE")});
    // With cached updates on, the edit stays in the query until it is saved, just as the window's
    // own row would be.
    man.setCachedUpdates(true);
    man.open();
    man.edit();
    // DISC2 set to 4 is the window's own edit. After a successful save MAN shows it, which
    // manufacturerRowSavedAfterTheParts checks.
    man.field(QStringLiteral("DISC2")).setAsMoney(Money(4));
}

using Setup = std::function<void(TGlobalUpdateParams&)>;

// Starts every record with manufacturer 10, so a setup only states what it adds. It can also reset
// ManCode, as the no-manufacturer case does.
TGlobalUpdateParams record(const Setup& setup)
{
    TGlobalUpdateParams p;
    p.ManCode = 10;
    setup(p);
    return p;
}

}

class TestGlobalPartsUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void statementKeepsOnlyWhatTheRecordSets();
    void manufacturerStatements();
    void refusedBeforeAnythingIsWritten();
    void updatesOnlyTheChosenManufacturer();
    void priceChangeRoundsOnceHalfEven();
    void costsFollowPricesAndDiscount();
    void onlySupervisorUpdates_data();
    void onlySupervisorUpdates();
    void manufacturerRowSavedAfterTheParts();
    void failedPartsStatementDropsEverything();
    void failedManufacturerStatementKeepsTheParts();

private:
    // m_conn sets up and reads the tables as an outside connection. m_module runs the update on
    // its own connection as the long-named user.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<TDataModulePartMaint> m_module;
};

// Dialogs are scripted, so message boxes are recorded rather than shown, and their texts are read
// through Dialogs::shownTexts.
void TestGlobalPartsUpdate::initTestCase()
{
    TestSupport::scriptDialogs();
    m_database = std::make_unique<TestDatabase>();
    m_conn = std::make_unique<Connection>(m_database->params());
    m_conn->connect();
    // The module's user name is longer than CHANGEDBY holds.
    const QString user = QStringLiteral("GLOBAL_UPDATER_LONG");
    // The role is granted and committed before the module connects with it, so the module's
    // connection carries SUPERVISOR.
    m_conn->executeImmediate(QStringLiteral("GRANT SUPERVISOR TO %1").arg(user));
    m_conn->commit();
    m_module = std::make_unique<TDataModulePartMaint>(m_database->params(user, QStringLiteral("SUPERVISOR")));
    QVERIFY(m_module->dbData.connected());
}

// Every part starts with MATTYPE 4, LABTYPE 5, PDISC 1.5, DISC1 2.5, SUP1 2, PREFSUP 3 and
// CHANGEDBY 'nobody'. Any field the update writes therefore differs visibly from its starting
// value.
void TestGlobalPartsUpdate::init()
{
    // Manufacturer 10 with two ranges and three parts; manufacturer 20 with one part of each kind.
    exec(*m_conn, QStringLiteral("DELETE FROM PART"));
    exec(*m_conn, QStringLiteral("DELETE FROM MAN"));
    exec(*m_conn, QStringLiteral("DELETE FROM MANSUB"));
    for (int code : {10, 20}) {
        // Both manufacturers get PDISC 2, DISC1 3, SUP1ID 5 and a favourite mark.
        exec(*m_conn, QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, PDISC, DISC1, SUP1ID, FAVORITE) "
                                     "VALUES (%1, 'Maker %1', 2, 3, 5, 1)").arg(code));
        for (int sub : {1, 2})
            exec(*m_conn, QStringLiteral("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, PDISC, FAVORITE) "
                                         "VALUES (%1, %2, 'Range %2', 2, 1)").arg(code).arg(sub));
    }
    const auto part = [this](const QString& un, int man, int range, const QString& net, int favorite) {
        exec(*m_conn, QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, NET1, NET2, MATTYPE, "
                                     "LABTYPE, FAVORITE, PDISC, DISC1, SUP1, PREFSUP, CHANGEDBY) VALUES ('%1', %2, %3, "
                                     "'CAT%1', %4, %4, 4, 5, %5, 1.5, 2.5, 2, 3, 'nobody')")
                               .arg(un).arg(man).arg(range).arg(net).arg(favorite));
    };
    part(QStringLiteral("A1"), 10, 1, QStringLiteral("10.00"), 1);
    part(QStringLiteral("A2"), 10, 2, QStringLiteral("3.3333"), 0);
    part(QStringLiteral("A3"), 10, 2, QStringLiteral("2.0001"), 1);
    part(QStringLiteral("B1"), 20, 1, QStringLiteral("10.00"), 1);
    // Commits so the module's connection sees the rows; the recorded dialogs are then cleared for
    // the test.
    m_conn->commit();
    Dialogs::clearScript();
}

// Rolls back whatever either connection left open, so that a failed check does not carry its locks
// or half-written rows into the next test.
void TestGlobalPartsUpdate::cleanup()
{
    for (Connection* c : {m_conn.get(), &m_module->dbData}) {
        if (c->inTransaction())
            c->rollback();
    }
}

void TestGlobalPartsUpdate::statementKeepsOnlyWhatTheRecordSets()
{
    struct Case {
        const char* name;
        Setup setup;
        QStringList set;          // besides ChangedDate and ChangedBy, which are always written
        QVariantMap values;       // some parameters and their values
        QStringList where;
    };
    // With no range, catalogue or discount band, the only condition is the manufacturer.
    const QStringList manOnly{QStringLiteral("WHERE Manufacturer = :Manufacturer")};
    const QList<Case> cases{
        {"manufacturer only", [](TGlobalUpdateParams&) {}, {}, {{"MANUFACTURER", 10}}, manOnly},
        {"types from the third and first list entries",
         [](TGlobalUpdateParams& p) {
             // List index 2 gives type 3 and index 0 gives type 1, as the MATTYPE and LABTYPE
             // values show. Index -1 gives no type, so neither column is set.
             p.MatType = TGlobalUpdateParams::typeFromListIndex(2);
             p.LabType = TGlobalUpdateParams::typeFromListIndex(0);
         },
         {"MatType", "LabType"}, {{"MATTYPE", 3}, {"LABTYPE", 1}}, manOnly},
        {"no type chosen",
         [](TGlobalUpdateParams& p) {
             p.MatType = TGlobalUpdateParams::typeFromListIndex(-1);
             p.LabType = TGlobalUpdateParams::typeFromListIndex(-1);
         },
         {}, {}, manOnly},
        {"price change", [](TGlobalUpdateParams& p) { p.PriceChange = Money::parse("5"); }, {"Net1", "Net2"},
         {{"PRICECHANGE", QVariant::fromValue(Money(5))}}, manOnly},
        {"zero price change", [](TGlobalUpdateParams& p) { p.PriceChange = Money(); }, {}, {}, manOnly},
        {"discount 0 written, others left",
         [](TGlobalUpdateParams& p) {
             // A zero discount is still written. Disc[2] becomes the column Disc3 with its own
             // parameter.
             p.PDisc = Money();
             p.Disc[2] = Money::parse("12.5");
         },
         {"PDisc", "Disc3"}, {{"PDISC", QVariant::fromValue(Money())}, {"DISC3", QVariant::fromValue(Money::parse("12.5"))}},
         manOnly},
        {"suppliers below 1 left",
         [](TGlobalUpdateParams& p) {
             // A supplier below 1, like Sup[0] = 0, is left out. Sup[9] maps to Sup10.
             p.PrefSup = 2;
             p.Sup[0] = 0;
             p.Sup[9] = 3;
         },
         {"PrefSup", "Sup10"}, {{"PREFSUP", 2}, {"SUP10", 3}}, manOnly},
        {"favourite given", [](TGlobalUpdateParams& p) { p.Favorite = 1; }, {"Favorite"}, {{"FAVORITE", 1}}, manOnly},
        {"fix and fitting time",
         [](TGlobalUpdateParams& p) {
             p.Fix = QStringLiteral("Y");
             p.Fit1 = Money::parse("0.25");
         },
         {"Fix", "Fit1"}, {{"FIX", "Y"}}, manOnly},
        {"every condition",
         [](TGlobalUpdateParams& p) {
             // The catalogue text with its quote is carried only as the CATALOGUE parameter; the
             // condition text holds :Catalogue.
             p.ManSubCode = 2;
             p.Catalogue = QStringLiteral("CAT'; DELETE FROM PART --");
             p.DiscountBand = QStringLiteral("b");
         },
         {}, {{"RANGE", 2}, {"CATALOGUE", "CAT'; DELETE FROM PART --"}, {"DISCOUNTBAND", "b"}},
         {"WHERE Manufacturer = :Manufacturer", "AND Range = :Range", "AND Catalogue Starting With :Catalogue",
          "AND DiscountBand = :DiscountBand"}},
    };
    // A fixed time, so the CHANGEDDATE parameter can be compared exactly.
    const QDateTime now(QDate(2026, 3, 4), QTime(10, 11, 12));
    for (const Case& c : cases) {
        // A 16-letter user name. The CHANGEDBY parameter keeps its first 10 letters, "ABCDEFGHIJ".
        const GlobalUpdateStatement s = GlobalUpdateStatements::part(record(c.setup), QStringLiteral("ABCDEFGHIJKLMNOP"), now);
        QStringList expected = c.set;
        expected << QStringLiteral("ChangedDate") << QStringLiteral("ChangedBy");
        // Favorite is expected after ChangedDate and ChangedBy, so it is moved to the end of the
        // expected list.
        if (c.set.contains(QStringLiteral("Favorite")))
            expected.move(expected.indexOf(QStringLiteral("Favorite")), expected.size() - 1);
        QVERIFY2(s.sql.startsWith(QLatin1String("UPDATE Part\n")), c.name);
        QCOMPARE(setColumns(s.sql), expected);
        QCOMPARE(conditions(s.sql), c.where);
        QCOMPARE(s.params.value(QStringLiteral("CHANGEDBY")).toString(), QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(s.params.value(QStringLiteral("CHANGEDDATE")).toDateTime(), now);
        for (auto it = c.values.begin(); it != c.values.end(); ++it)
            QVERIFY2(s.params.value(it.key()) == it.value(), qPrintable(QStringLiteral("%1: %2").arg(c.name, it.key())));
        // Every parameter of the text has a value, and no value is left without its parameter.
        for (const QString& name : s.params.keys())
            QVERIFY2(s.sql.contains(QLatin1Char(':') + name, Qt::CaseInsensitive), qPrintable(name));
        // Each ':' belongs to one parameter. :PriceChange is the one name counted once more,
        // because it appears twice while having a single value. A statement without it has exactly
        // as many colons as parameters.
        QCOMPARE(s.sql.count(QLatin1Char(':')), s.sql.count(QLatin1String(":PriceChange")) ? s.params.size() + 1 : s.params.size());
    }
}

void TestGlobalPartsUpdate::manufacturerStatements()
{
    // Nothing to set: neither statement is built.
    QVERIFY(!GlobalUpdateStatements::manufacturer(record([](TGlobalUpdateParams& p) { p.MatType = 2; })));
    QVERIFY(!GlobalUpdateStatements::manufacturerRange(record([](TGlobalUpdateParams& p) { p.PriceChange = Money(5); })));

    const auto some = [](TGlobalUpdateParams& p) {
        p.PDisc = Money(7);
        p.PrefSup = 4;
        p.Sup[0] = 6;   // supplier 10 left empty: the commas still come out right
    };
    const auto man = GlobalUpdateStatements::manufacturer(record(some));
    QVERIFY(man);
    // PDisc, PrefSup as SupDefaultID and Sup[0] as Sup1ID, in that order, with nothing after
    // Sup1ID.
    QCOMPARE(setColumns(man->sql), (QStringList{"PDisc", "SupDefaultID", "Sup1ID"}));
    QCOMPARE(conditions(man->sql), QStringList{"WHERE Code = :Code"});
    // With no range chosen, the range statement covers every range of the manufacturer.
    const auto everyRange = GlobalUpdateStatements::manufacturerRange(record(some));
    QVERIFY(everyRange->sql.startsWith(QLatin1String("UPDATE ManSub\n")));
    QCOMPARE(conditions(everyRange->sql), QStringList{"WHERE Code = :Code"});
    const auto oneRange = GlobalUpdateStatements::manufacturerRange(record([&](TGlobalUpdateParams& p) {
        some(p);
        p.ManSubCode = 2;
    }));
    // Choosing range 2 adds the SubCode condition and its parameter.
    QCOMPARE(conditions(oneRange->sql), (QStringList{"WHERE Code = :Code", "AND SubCode = :SubCode"}));
    QCOMPARE(oneRange->params.value(QStringLiteral("SUBCODE")).toInt(), 2);
}

void TestGlobalPartsUpdate::refusedBeforeAnythingIsWritten()
{
    const QList<std::pair<const char*, Setup>> cases{
        {"no manufacturer", [](TGlobalUpdateParams& p) { p.ManCode.reset(); }},
        {"negative price change", [](TGlobalUpdateParams& p) { p.PriceChange = Money::parse("-5"); }},
        {"negative discount", [](TGlobalUpdateParams& p) { p.PDisc = Money::parse("-0.01"); }},
        {"negative discount 5", [](TGlobalUpdateParams& p) { p.Disc[4] = Money(-1); }},
        {"type 11", [](TGlobalUpdateParams& p) { p.MatType = 11; }},
    };
    const QStringList before = rows(*m_conn, AllParts);
    for (const auto& [name, setup] : cases) {
        TGlobalUpdateParams p = record(setup);
        // Gives each record something to write, so that the refusal comes from the case itself
        // rather than from there being nothing to do.
        p.PriceChange = p.PriceChange.isZero() ? Money(5) : p.PriceChange;   // something to write
        // Asks for MAN and MANSUB as well, so the refusal must come before any of the three tables
        // is written.
        p.UpdateMan = p.UpdateManSub = true;
        const QString refusal = GlobalUpdateStatements::refusal(p);
        QVERIFY2(!refusal.isEmpty(), name);
        // UpdateParts on its own throws. GlobalUpdate instead shows the same refusal text, returns
        // no count and opens no transaction.
        QVERIFY_THROWS_EXCEPTION(AppError, m_module->UpdateParts(p));
        // Through the page's Update: the message, and no transaction at all.
        Dialogs::clearScript();
        QVERIFY(!m_module->GlobalUpdate(p, QStringLiteral("SUPERVISOR"), {}));
        QCOMPARE(Dialogs::shownTexts(), QStringList{refusal});
        QVERIFY2(!m_module->dbData.inTransaction(), name);
    }
    // After all the refusals PART is as it was.
    QCOMPARE(rows(*m_conn, AllParts), before);
}

void TestGlobalPartsUpdate::updatesOnlyTheChosenManufacturer()
{
    const QStringList other = rows(*m_conn, PartsOf.arg(20));
    const QStringList mans = rows(*m_conn, ManRows);
    const QStringList ranges = rows(*m_conn, ManSubRows);
    TGlobalUpdateParams p;
    p.ManCode = 10;
    p.PDisc = Money::parse("7.5");
    p.Sup[0] = 9;
    p.PriceChange = Money(5);
    p.UpdateMan = true;
    // The three parts of manufacturer 10 are counted. A1's 10.00 raised by 5 % becomes 10.5000.
    // CHANGEDBY holds the module user cut to ten letters.
    QCOMPARE(m_module->GlobalUpdate(p, QStringLiteral("SUPERVISOR"), {}), std::optional<qint64>(3));
    QVERIFY(!m_module->dbData.inTransaction());
    // Prices, discount and supplier changed; types, favourites and the other fields kept.
    QCOMPARE(rows(*m_conn, PartsOf.arg(10)),
             (QStringList{"A1|10.5000|10.5000|4|5|1|7.5000|2.5000|9|3|GLOBAL_UPD",
                          "A2|3.5000|3.5000|4|5|0|7.5000|2.5000|9|3|GLOBAL_UPD",
                          "A3|2.1001|2.1001|4|5|1|7.5000|2.5000|9|3|GLOBAL_UPD"}));
    // CHANGEDDATE is compared as today's date in ISO form.
    QCOMPARE(value(*m_conn, QStringLiteral("SELECT CHANGEDDATE FROM PART WHERE UN = 'A1'")),
             QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(rows(*m_conn, PartsOf.arg(20)), other);
    // The manufacturer row has the discount and supplier, its favourite mark kept; the ranges and
    // the other manufacturer are as they were.
    QCOMPARE(value(*m_conn, QStringLiteral("SELECT PDISC, DISC1, SUP1ID, SUP2ID, FAVORITE FROM MAN WHERE CODE = 10")),
             QStringLiteral("7.5000|3.0000|9|1|1"));
    // The second manufacturer's row, last by CODE, is unchanged.
    QCOMPARE(rows(*m_conn, ManRows).last(), mans.last());
    // UpdateManSub is not set, so no range changes.
    QCOMPARE(rows(*m_conn, ManSubRows), ranges);
    QVERIFY(Dialogs::shownTexts().isEmpty());
}

void TestGlobalPartsUpdate::priceChangeRoundsOnceHalfEven()
{
    // 3.3333 + 5 % is 3.3333 + 0.166665, one rounding: 3.5000; 2.0001 + 0.100005 is a tie and goes to
    // the even 0.1000. Rounding the raise up at the tie, or twice, would give other figures.
    TGlobalUpdateParams p;
    p.ManCode = 10;
    // Range 2 holds only A2 and A3, so the count is 2 and A1 stays at 10.0000.
    p.ManSubCode = 2;
    p.PriceChange = Money(5);
    QCOMPARE(m_module->UpdateParts(p), qint64(2));
    // UpdateParts leaves its work in the module's transaction; the commit makes it visible to the
    // reads on m_conn.
    m_module->dbData.commit();
    QCOMPARE(rows(*m_conn, QStringLiteral("SELECT UN, NET1, NET2 FROM PART WHERE MANUFACTURER = 10 ORDER BY UN")),
             (QStringList{"A1|10.0000|10.0000", "A2|3.5000|3.5000", "A3|2.1001|2.1001"}));
}

// The costs the parts searches show follow the raised prices and the new default discount: each
// price less the discount, one half-even rounding of the stored price (NET2 for the carton cost,
// NET1 for the split pack's). Parts of other manufacturers keep theirs.
void TestGlobalPartsUpdate::costsFollowPricesAndDiscount()
{
    const QString costs = QStringLiteral("SELECT UN, NET2, PDISC, CARTONCOST, SPLITCARTONCOST FROM PART ORDER BY UN");
    TGlobalUpdateParams p;
    p.ManCode = 10;
    p.PriceChange = Money(10);
    p.PDisc = Money(40);
    QCOMPARE(m_module->UpdateParts(p), qint64(3));
    m_module->dbData.commit();
    // Raised by 10 % and with a 40 % discount: A1 11 × 0.6 = 6.6000; A2 3.6666 × 0.6 = 2.19996 →
    // 2.2000; A3 2.2001 × 0.6 = 1.32006 → 1.3201. B1 keeps 10 less 1.5 %, which is 9.8500.
    QCOMPARE(rows(*m_conn, costs), (QStringList{"A1|11.0000|40.0000|6.6000|6.6000", "A2|3.6666|40.0000|2.2000|2.2000",
                                                "A3|2.2001|40.0000|1.3201|1.3201", "B1|10.0000|1.5000|9.8500|9.8500"}));
    // Ends m_conn's current transaction, so the rows read after the second update come from a new
    // one.
    m_conn->commit();
    // The discount alone: 3.6666 less 25 % is 2.74995, a tie that goes to the even 2.7500.
    p.PriceChange = Money();
    p.PDisc = Money(25);
    QCOMPARE(m_module->UpdateParts(p), qint64(3));
    m_module->dbData.commit();
    // A1 11 × 0.75 = 8.2500; A3 2.2001 × 0.75 = 1.650075 → 1.6501.
    QCOMPARE(rows(*m_conn, costs), (QStringList{"A1|11.0000|25.0000|8.2500|8.2500", "A2|3.6666|25.0000|2.7500|2.7500",
                                                "A3|2.2001|25.0000|1.6501|1.6501", "B1|10.0000|1.5000|9.8500|9.8500"}));
}

void TestGlobalPartsUpdate::onlySupervisorUpdates_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("ESTIMATOR") << "ESTIMATOR" << false;
    QTest::newRow("no role") << "" << false;
    QTest::newRow("SUPERVISOR") << "SUPERVISOR" << true;
    // A lowercase role name is accepted as well.
    QTest::newRow("supervisor, as the server takes it") << "supervisor" << true;
}

void TestGlobalPartsUpdate::onlySupervisorUpdates()
{
    QFETCH(QString, role);
    QFETCH(bool, allowed);
    const QStringList before = rows(*m_conn, AllParts);
    TGlobalUpdateParams p;
    p.ManCode = 10;
    p.MatType = 2;
    // The count is empty when the role is refused and present when the update runs.
    const auto count = m_module->GlobalUpdate(p, role, {});
    QCOMPARE(count.has_value(), allowed);
    QCOMPARE(rows(*m_conn, AllParts) != before, allowed);
    QCOMPARE(Dialogs::shownTexts(),
             allowed ? QStringList() : QStringList{QString::fromUtf8(TDataModulePartMaint::NoPermissionMessage)});
}

void TestGlobalPartsUpdate::manufacturerRowSavedAfterTheParts()
{
    // A second connection stands for the window's own attachment, on which the manufacturer row is
    // edited and cached.
    Connection window(m_database->params());
    window.connect();
    Query man(window, QStringLiteral("SELECT * FROM MAN WHERE CODE = 10"));
    editManufacturerRow(man);
    TGlobalUpdateParams p;
    p.ManCode = 10;
    p.PDisc = Money(6);
    p.UpdateMan = true;
    // Passing the query lets GlobalUpdate save the window's row after the parts.
    QCOMPARE(m_module->GlobalUpdate(p, QStringLiteral("SUPERVISOR"), {&man}), std::optional<qint64>(3));
    QVERIFY(!man.updatesPending());
    // Both the statement's PDISC 6 and the window's cached DISC2 4 reach MAN, and nothing is left
    // pending.
    QCOMPARE(value(*m_conn, QStringLiteral("SELECT PDISC, DISC2 FROM MAN WHERE CODE = 10")), QStringLiteral("6.0000|4.0000"));
}

void TestGlobalPartsUpdate::failedPartsStatementDropsEverything()
{
    Connection window(m_database->params());
    window.connect();
    Query man(window, QStringLiteral("SELECT * FROM MAN WHERE CODE = 10"));
    editManufacturerRow(man);
    const QStringList parts = rows(*m_conn, AllParts);
    const QStringList mans = rows(*m_conn, ManRows);
    TGlobalUpdateParams p;
    p.ManCode = 10;
    p.PDisc = Money(6);
    p.Sup[1] = 40000;   // beyond PART.SUP2
    p.UpdateMan = true;
    // The part statement fails on the out-of-range supplier and the exception is thrown on to the
    // caller after the two messages.
    QVERIFY_THROWS_EXCEPTION(std::exception, m_module->GlobalUpdate(p, QStringLiteral("SUPERVISOR"), {&man}));
    QCOMPARE(Dialogs::shownTexts(), (QStringList{"Unable To Update Parts Detail.", "Error on Update! Re-Enter."}));
    QVERIFY(!m_module->dbData.inTransaction());
    // The window's edit is cancelled and its cache emptied, so the manufacturer row is not saved
    // afterwards.
    QVERIFY(!man.editing());
    QVERIFY(!man.updatesPending());
    // PART and MAN are both as they were, so the DISC2 edit was not saved either.
    QCOMPARE(rows(*m_conn, AllParts), parts);
    QCOMPARE(rows(*m_conn, ManRows), mans);
}

void TestGlobalPartsUpdate::failedManufacturerStatementKeepsTheParts()
{
    // A trigger on MAN makes only the manufacturer statement fail, after the parts are written.
    m_conn->executeImmediate(QStringLiteral("CREATE EXCEPTION T_MAN_LOCKED 'locked'"));
    m_conn->executeImmediate(QStringLiteral("CREATE TRIGGER T_MAN_REFUSE FOR MAN BEFORE UPDATE AS BEGIN EXCEPTION T_MAN_LOCKED; END"));
    m_conn->commit();
    TGlobalUpdateParams p;
    p.ManCode = 10;
    p.PDisc = Money(6);
    p.UpdateMan = true;
    p.UpdateManSub = true;
    // The parts are already committed, so the count is still 3 and only the manufacturer message
    // is shown.
    QCOMPARE(m_module->GlobalUpdate(p, QStringLiteral("SUPERVISOR"), {}), std::optional<qint64>(3));
    QCOMPARE(Dialogs::shownTexts(), QStringList{"Unable To Update Manufactuters Detail."});
    QCOMPARE(value(*m_conn, QStringLiteral("SELECT PDISC FROM PART WHERE UN = 'A1'")), QStringLiteral("6.0000"));
    // MAN keeps its PDISC of 2 while PART has 6.
    QCOMPARE(value(*m_conn, QStringLiteral("SELECT PDISC FROM MAN WHERE CODE = 10")), QStringLiteral("2.0000"));
    // The ranges, after the failed manufacturer statement, are still written.
    QCOMPARE(rows(*m_conn, QStringLiteral("SELECT PDISC FROM MANSUB WHERE CODE = 10")), (QStringList{"6.0000", "6.0000"}));
    // Removes the trigger so later tests can update MAN again.
    m_conn->executeImmediate(QStringLiteral("DROP TRIGGER T_MAN_REFUSE"));
    m_conn->commit();
}

// A main without widgets: this test drives the module and the database directly.
QTEST_GUILESS_MAIN(TestGlobalPartsUpdate)
#include "test_global_parts_update.moc"
