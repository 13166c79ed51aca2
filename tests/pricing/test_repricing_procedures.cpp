// The repricing procedures on one small catalogue: parts with ten different level discounts, two
// manufacturers with ranges, two alternate-part groups, and an estimate with text lines carrying a
// matching catalogue number, one-off items of the same manufacturer and range, and an item whose
// part has left the catalogue. Each call changes exactly the items it names, priced as the pricing
// model says, never a text line or a one-off item; a refused call changes nothing; afterwards every
// stored figure is what RECALC_ESTIMATE computes.
#include "PricingFixture.h"

#include "data/DbError.h"
#include "data/Query.h"
#include "data/StoredProc.h"

#include <QtTest>
#include <memory>

using namespace Pricing;

namespace {

// Parses a literal amount into Money.
Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// Normalises a column value for comparison. A null gives <null>, Money gives its own fixed-scale
// string, and anything else is trimmed so padded character columns match plain text.
QString text(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("<null>");
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString();
    return v.toString().trimmed();
}

// Runs one statement with named parameters bound from the map.
void exec(Connection& db, const QString& sql, const QVariantMap& params = {})
{
    Query q(db, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.param(it.key()).setValue(it.value());
    q.execute();
}

// A supplier and discount chosen for a part at a level.
struct Choice {
    // The supplier id; 0 or 1 at a level counts as naming no supplier.
    int supplier;
    // The discount percentage as text, parsed where it is used.
    const char* discount;
};

// What the pricing model's table gives for each part at levels 0, 3, 11 and 12, worked out by hand
// from the catalogue below. A2 names no supplier at any level, B1 names none at level 3 (0) or at
// 6..10 (1), has ties at the best and the worst, and B0 names one at level 3 only.
const QMap<QString, QMap<int, Choice>> Levels = {
    {"A1", {{0, {2, "12.5"}}, {3, {5, "35"}}, {11, {7, "40.5"}}, {12, {3, "10"}}}},
    {"A2", {{0, {3, "5"}}, {3, {1, "3"}}, {11, {3, "5"}}, {12, {3, "5"}}}},
    {"B1", {{0, {4, "20"}}, {3, {0, "50"}}, {11, {6, "30"}}, {12, {5, "25"}}}},
    {"B2", {{0, {6, "33.33"}}, {3, {1, "0"}}, {11, {6, "33.33"}}, {12, {6, "33.33"}}}},
    {"B0", {{0, {5, "10"}}, {3, {8, "45"}}, {11, {8, "45"}}, {12, {8, "45"}}}},
};

// A part's trade prices as an item of it is given them: carton, split pack, actual, pack letter.
const QMap<QString, QStringList> PartPrices = {
    {"A1", {"20", "2.5", "20", "C"}},
    {"A2", {"3.3333", "3.3333", "3.3333", "S"}},
    {"B1", {"19.99", "19.99", "19.99", "C"}},
    {"B2", {"7.77", "0.85", "7.77", "C"}},
    {"B0", {"0", "0", "0", "C"}},
};

// Creates suppliers 2 to 12 and three manufacturers. COBALT has no ranges and no parts, so an
// alternates call naming it finds nothing.
void createCatalogue(Connection& db)
{
    for (int id = 2; id <= 12; ++id)
        exec(db, "INSERT INTO SUPPLIER (ID, NAME) VALUES (:ID, :NAME)",
             {{"ID", id}, {"NAME", QStringLiteral("Wholesaler %1").arg(id)}});
    exec(db, "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (100, 'Acme Electrical', 'ACME')");
    exec(db, "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (200, 'Bolt Industries', 'BOLT')");
    exec(db, "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (300, 'Cobalt Lighting', 'COBALT')");
    for (const auto& [man, range] : {std::pair{100, 1}, {100, 2}, {200, 1}, {200, 2}})
        exec(db, "INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION) VALUES (:C, :S, :D)",
             {{"C", man}, {"S", range}, {"D", QStringLiteral("Range %1/%2").arg(man).arg(range)}});
    // Values in the column order of the INSERT below: key, manufacturer, range, short name,
    // catalogue number, description, TOM, MAINTAINED, NET1, NET2, PREFSUP, PDISC, then SUP1 to
    // SUP10 and DISC1 to DISC10. B1's levels 6 to 10 have null discounts.
    const char* parts[] = {
        "'A1', 100, 1, 'ACME', 'AC-100', 'Socket outlet double', 'EA', 1, 2.5, 20, 2, 12.5, "
        "3, 4, 5, 6, 7, 1, 9, 10, 11, 12, 10, 22.5, 35, 15, 40.5, 7.25, 30, 18, 27.75, 12",
        "'A2', 100, 2, 'ACME', 'AC-200', 'Switch one way', 'EA', 0, 3.3333, 0, 3, 5, "
        "1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10",
        "'B1', 200, 1, 'BOLT', 'BT-100', 'Socket outlet double', 'EA', 1, 0, 19.99, 4, 20, "
        "5, 6, 0, 8, 9, 1, 1, 1, 1, 1, 25, 30, 50, 30, 25, NULL, NULL, NULL, NULL, NULL",
        "'B2', 200, 1, 'BOLT', 'BT-200', 'Switch one way', 'M', 0, 0.85, 7.77, 6, 33.33, "
        "1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0",
        "'B0', 200, 2, 'BOLT', 'BT-050', 'Switch two way', 'EA', 0, 0, 0, 5, 10, "
        "1, 1, 8, 1, 1, 1, 1, 1, 1, 1, 0, 0, 45, 0, 0, 0, 0, 0, 0, 0",
    };
    for (const char* values : parts)
        exec(db, QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, RANGE, MANDESC, CATALOGUE, DESCRIPTION, TOM, "
                                "MAINTAINED, NET1, NET2, PREFSUP, PDISC, SUP1, SUP2, SUP3, SUP4, SUP5, SUP6, SUP7, "
                                "SUP8, SUP9, SUP10, DISC1, DISC2, DISC3, DISC4, DISC5, DISC6, DISC7, DISC8, DISC9, "
                                "DISC10) VALUES (%1)")
                     .arg(QString::fromLatin1(values)));
    // Two alternate-part groups. Their members below are matched by manufacturer short name when
    // parts are swapped between manufacturers.
    exec(db, "INSERT INTO ALT (ID, DESCRIPTION) VALUES (1, 'Double sockets')");
    exec(db, "INSERT INTO ALT (ID, DESCRIPTION) VALUES (2, 'Switches')");
    // A0 has left the catalogue but is still a member of group 1; A1 is in both groups.
    for (const char* row : {"1, 'A1', 100, 'ACME'", "1, 'B1', 200, 'BOLT'", "1, 'A0', 100, 'ACME'",
                            "2, 'A2', 100, 'ACME'", "2, 'B2', 200, 'BOLT'", "2, 'B0', 200, 'BOLT'",
                            "2, 'A1', 100, 'ACME'"})
        exec(db, QStringLiteral("INSERT INTO ALTDETAIL (ALTID, UN, MANCODE, MANGROUP) VALUES (%1)")
                     .arg(QString::fromLatin1(row)));
}

// One line of the test estimate; its tag is kept in BILLNAME, which no procedure changes.
struct Line {
    // Kept in BILLNAME and used as the key of every comparison, so the tags must be distinct.
    const char* tag;
    int section;
    const char* un;
    int man;
    int range;
    const char* cat;
    // Quantity, carton, split and actual trade prices as text. They also become the item's
    // starting costs, since each line starts with discount 0 from supplier 1.
    const char* qty;
    const char* carton;
    const char* split;
    const char* actual;
    // A text line gets ITEM_TYPE T; any other line gets N.
    bool text = false;
};

// The trade prices of a1, b2 and b0 differ from their parts' prices, so a discount call is checked
// against the item's own prices. t1, t2, o1 and o2 share a manufacturer, range or catalogue number
// with real items but must never change. a0's part A0 is not in PART. b0z has a trade price of 0.
const Line Lines[] = {
    {"a1", 1, "A1", 100, 1, "AC-100", "4", "19.0001", "2.0003", "19.0001"},
    {"a2", 1, "A2", 100, 2, "AC-200", "2.5", "3.3333", "3.3333", "3.3333"},
    {"b1", 1, "B1", 200, 1, "BT-100", "3", "19.99", "19.99", "19.99"},
    {"t1", 1, "TEXT", 100, 1, "AC-100", "0", "0", "0", "0", true},
    {"o1", 1, "SP_NON_DB", 100, 1, "AC-100", "2", "5", "5", "5"},
    {"a0", 1, "A0", 100, 1, "AC-050", "1", "8", "8", "8"},
    {"a1b", 2, "A1", 100, 1, "AC-100", "1.5", "20", "2.5", "20"},
    {"b2", 2, "B2", 200, 1, "BT-200", "10", "10.0001", "0.85", "10.0001"},
    {"b0", 2, "B0", 200, 2, "BT-050", "6", "1.2345", "1.2345", "1.2345"},
    {"b0z", 2, "B0", 200, 2, "BT-050", "1", "0", "0", "0"},
    {"o2", 2, "SP_NON_DB", 200, 1, "BT-200", "1", "4", "4", "4"},
    {"t2", 2, "TEXT", 200, 1, "BT-100", "0", "0", "0", "0", true},
};

// Two sections (quantities 1 and 3) with the lines above, priced without discount from supplier 1,
// a dispersed cost of the whole estimate and a fixed sum; the totals from RECALC_ESTIMATE.
void buildEstimate(Estimate& estimate, const QString& netTrade, int discLevel)
{
    // Ten distinct entries in each rate table, so that mixing up material or labour types would
    // change the totals.
    Settings s;
    s.mcd = dec("2.5");
    for (int n = 0; n < 10; ++n) {
        s.matMarkup[n] = Money::fromRaw(150000 + 12345 * n);
        s.labRate[n] = Money::fromRaw(400000 + 55000 * n);
        s.labMarkup[n] = Money::fromRaw(250000 + 33333 * n);
    }
    estimate.create(s);
    Connection& db = estimate.connection();
    // The header's pricing mode and level are set before any line is added.
    exec(db, "UPDATE HEADER SET NETTRADE = :N, DISCLEVEL = :L WHERE ESTIMATE = :E",
         {{"N", netTrade}, {"L", discLevel}, {"E", estimate.number()}});
    estimate.addSection(1, 1);
    estimate.addSection(2, 3);
    int index = 0;
    for (const Line& l : Lines) {
        ++index;
        exec(db,
             "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, UN, MAN, "
             "RANGE, CAT, MANDESC, DESCRIPTION, ITEM_TYPE, SUPPLIER, QTY, TRADECARTON, TRADESPLITPK, ACTUALTRADE, "
             "DISC, COSTCARTON, COSTSPLITPK, ACTUALCOST, CARTONSPLIT, FIT, ORGFIT, MATTYPE, LABTYPE, FIX, TOM, "
             "MAINTAINED, GROUPID, BILLNAME, BILLQTY) VALUES (:E, :S, 0, :I, :SQ, 1, :UN, :MAN, :RANGE, :CAT, "
             "'OLD', :DESC, :TYPE, 1, :QTY, :TC, :TS, :AT, 0, :TC, :TS, :AT, 'C', 0.75, 0.75, :MT, :LT, '1', "
             "'OLD', 0, 7, :TAG, 1)",
             {{"E", estimate.number()},
              {"S", l.section},
              {"I", index},
              {"SQ", l.section == 1 ? 1 : 3},
              {"UN", QString::fromLatin1(l.un)},
              {"MAN", l.man},
              {"RANGE", l.range},
              {"CAT", QString::fromLatin1(l.cat)},
              {"DESC", QStringLiteral("Line %1").arg(QString::fromLatin1(l.tag))},
              {"TYPE", l.text ? QStringLiteral("T") : QStringLiteral("N")},
              {"QTY", QVariant::fromValue(dec(l.qty))},
              {"TC", QVariant::fromValue(dec(l.carton))},
              {"TS", QVariant::fromValue(dec(l.split))},
              {"AT", QVariant::fromValue(dec(l.actual))},
              {"MT", index % 3 + 1},
              {"LT", index % 4 + 1},
              {"TAG", QString::fromLatin1(l.tag)}});
    }
    estimate.addPrelim(0, "A", Money(), dec("250"));
    estimate.addPrelim(2, "L", dec("5"), Money());
    estimate.addPsum(0, dec("300"));
    // The stored totals start as RECALC_ESTIMATE leaves them. A later recalc then shows only what
    // a call left out of step.
    estimate.recalc();
}

using Row = QMap<QString, QString>;

// Every item of the estimate, every column, by tag.
QMap<QString, Row> items(Connection& db, const QString& estimate)
{
    // Every column of every item, as normalised text.
    Query q(db, "SELECT * FROM ITEM WHERE ESTIMATE = :E");
    q.param("E").setAsString(estimate);
    q.open();
    QMap<QString, Row> result;
    for (; !q.eof(); q.next()) {
        Row row;
        for (const QString& name : q.fieldNames())
            row.insert(name, text(q.field(name).value()));
        // Keyed by the tag, so two items with the same tag would keep only the last one read.
        result.insert(row.value("BILLNAME"), row);
    }
    return result;
}

// The estimate's current level as text, for comparison with the level before and after a call.
QString headerLevel(Connection& db, const QString& estimate)
{
    Query q(db, "SELECT DISCLEVEL FROM HEADER WHERE ESTIMATE = :E");
    q.param("E").setAsString(estimate);
    q.open();
    return text(q.field("DISCLEVEL").value());
}

// R(trade x (100 - discount) / 100), one half-even rounding of the exact value.
Money net(Money trade, Money discount)
{
    return Money::fromRaw(Money::checked(
        Money::divideHalfEven(static_cast<__int128>(trade.raw()) * (Money(100) - discount).raw(), Money(100).raw())));
}

// The priced columns of an item that takes a supplier and a discount, from its trade prices.
Row priced(const Row& item, int supplier, Money discount, bool netPricing)
{
    // Trade pricing records a discount of 0, so the costs equal the trade prices.
    const Money d = netPricing ? discount : Money();
    Row r;
    r["SUPPLIER"] = QString::number(supplier);
    r["DISC"] = d.toString();
    r["COSTCARTON"] = net(Money::parse(item.value("TRADECARTON")), d).toString();
    r["COSTSPLITPK"] = net(Money::parse(item.value("TRADESPLITPK")), d).toString();
    r["ACTUALCOST"] = net(Money::parse(item.value("ACTUALTRADE")), d).toString();
    return r;
}

// What an item becomes as an item of part UN at level L: the part's identity and prices.
Row replaced(Connection& db, const QString& un, int level, bool netPricing)
{
    Query q(db, "SELECT UN, MANUFACTURER AS MAN, RANGE, CATALOGUE AS CAT, MANDESC, DESCRIPTION, TOM, MAINTAINED "
                "FROM PART WHERE UN = :UN");
    q.param("UN").setAsString(un);
    q.open();
    Row r;
    for (const QString& name : q.fieldNames())
        r.insert(name, text(q.field(name).value()));
    const QStringList prices = PartPrices.value(un);
    r["TRADECARTON"] = Money::parse(prices[0]).toString();
    r["TRADESPLITPK"] = Money::parse(prices[1]).toString();
    r["ACTUALTRADE"] = Money::parse(prices[2]).toString();
    r["CARTONSPLIT"] = prices[3];
    // The level used is the estimate's level before the call. At level 11 the best named discount
    // wins and at level 12 the worst, with ties going to the lower level. For example, B1 at level
    // 11 has 30 at levels 2 and 4, so it takes supplier 6 from level 2. A part that names no
    // supplier falls back to PREFSUP and PDISC.
    const Choice c = Levels.value(un).value(level);
    const Row p = priced(r, c.supplier, dec(c.discount), netPricing);
    for (auto it = p.begin(); it != p.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// Total columns of a changed item are left to the recalculation check rather than predicted column
// by column.
bool derived(const QString& column)
{
    return column.startsWith("TOTAL");
}

// One procedure call: its inputs by name (a missing input is null).
struct Call {
    QString procedure;
    QVariantMap inputs;
};

// Sets the estimate number, then binds only the inputs present in the map.
void run(Connection& db, const QString& estimate, const Call& call)
{
    StoredProc proc(db, call.procedure);
    proc.param("ESTIMATE").setAsString(estimate);
    for (auto it = call.inputs.begin(); it != call.inputs.end(); ++it)
        proc.param(it.key()).setValue(it.value());
    proc.execute();
}

// A literal amount as a QVariant of Money, for procedure inputs.
QVariant money(const char* text) { return QVariant::fromValue(dec(text)); }

// What the named items' columns become: a tag with a supplier and discount ("a1 5/35"), or with a
// replacement part ("a1 =B2"), or with literal columns ("b0 ACTUALCOST=2.5,DISC=-102.5111").
using Expectation = QStringList;

}

// Registered so that Call can be a column of the data tables.
Q_DECLARE_METATYPE(Call)

class TestRepricingProcedures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void discountLevel_data();
    // Each procedure has its own data table, and all of them run one shared body.
    void discountLevel() { changesExactlyTheNamedItems(); }
    void preferentialDiscount_data();
    void preferentialDiscount() { changesExactlyTheNamedItems(); }
    void specialItemPrice_data();
    void specialItemPrice() { changesExactlyTheNamedItems(); }
    void alternateItem_data();
    void alternateItem() { changesExactlyTheNamedItems(); }
    void altParts_data();
    void altParts() { changesExactlyTheNamedItems(); }
    void costsAreRoundedOnceHalfEven();
    void refusalChangesNothing_data();
    void refusalChangesNothing();
    void estimatorRunsEveryProcedure();

private:
    // The columns of every table below; the body that each procedure's test runs on its rows.
    static void addColumns();
    void changesExactlyTheNamedItems();

    // Opened in initTestCase. It holds the connection, the estimate numbers and the estimator
    // accounts.
    std::unique_ptr<Workbench> m_bench;
};

void TestRepricingProcedures::initTestCase()
{
    // The catalogue is committed once here, so it survives the rollback that follows each test.
    m_bench = Pricing::openWorkbench(QStringLiteral("RP"));
    createCatalogue(m_bench->connection());
    m_bench->connection().commit();
}

void TestRepricingProcedures::cleanup()
{
    // Rolls back whatever a test left uncommitted, including its estimate, so every test starts
    // from the committed catalogue.
    m_bench->rollbackPending();
}

void TestRepricingProcedures::addColumns()
{
    QTest::addColumn<QString>("netTrade");
    // The estimate's level and pricing mode before the call. The expected prices of replaced items
    // are read at this level.
    QTest::addColumn<int>("discLevel");   // of the estimate before the call
    QTest::addColumn<Call>("call");
    QTest::addColumn<Expectation>("expected");
}

void TestRepricingProcedures::discountLevel_data()
{
    addColumns();
    // Lists every item whose part is in the catalogue. The first two letters of a tag, in upper
    // case, give its part ("b0z" → B0). For example, at level 11 b1 becomes "b1 6/30". a0, the
    // text lines and the one-off items are left out, so they must stay as they were.
    const auto level = [](int l) {
        Expectation e;
        for (const char* tag : {"a1", "a2", "b1", "a1b", "b2", "b0", "b0z"}) {
            const QString un = QString::fromLatin1(tag).left(2).toUpper();
            const Choice c = Levels.value(un).value(l);
            e << QStringLiteral("%1 %2/%3").arg(QString::fromLatin1(tag)).arg(c.supplier).arg(QString::fromLatin1(c.discount));
        }
        return e;
    };
    // Each level starts from level 5, so every call moves the level.
    for (int l : {0, 3, 11, 12})
        QTest::addRow("level %d, net", l) << "N" << 5 << Call{"SET_DISCOUNT_LEVEL", {{"DISC_LEVEL", l}}} << level(l);
    // Under trade pricing the choice's supplier still applies, but priced() sets the discount and
    // cost change to none.
    QTest::newRow("level 3, trade") << "T" << 0 << Call{"SET_DISCOUNT_LEVEL", {{"DISC_LEVEL", 3}}} << level(3);

}

void TestRepricingProcedures::preferentialDiscount_data()
{
    addColumns();
    // Manufacturer 100 covers a1, a2, a0 and a1b, including a0, whose part has left the catalogue.
    // It excludes o1 and t1, although they also carry manufacturer 100.
    const QVariantMap acme = {{"MANUFACTURER", 100}, {"SUPPLIER", 9}, {"DISCOUNT", money("15")}};
    QTest::newRow("preferential, group")
        << "N" << 3 << Call{"SET_DISCOUNT_PREF_MANGROUP", acme}
        << Expectation{"a1 9/15", "a2 9/15", "a0 9/15", "a1b 9/15"};
    QVariantMap acmeRange = acme;
    acmeRange["RANGE"] = 1;
    // Range 1 of manufacturer 100 drops a2, which is in range 2.
    QTest::newRow("preferential, range")
        << "N" << 3 << Call{"SET_DISCOUNT_PREF_MANRANGE", acmeRange} << Expectation{"a1 9/15", "a0 9/15", "a1b 9/15"};
    // A discount of 100 brings every cost to 0. b0 in range 2 and the one-off o2 stay unchanged.
    QTest::newRow("preferential, other manufacturer's range")
        << "N" << 0
        << Call{"SET_DISCOUNT_PREF_MANRANGE",
                {{"RANGE", 1}, {"MANUFACTURER", 200}, {"SUPPLIER", 4}, {"DISCOUNT", money("100")}}}
        << Expectation{"b1 4/100", "b2 4/100"};
    QTest::newRow("preferential, trade") << "T" << 0 << Call{"SET_DISCOUNT_PREF_MANGROUP", acme}
                                         << Expectation{"a1 9/15", "a2 9/15", "a0 9/15", "a1b 9/15"};

}

void TestRepricingProcedures::specialItemPrice_data()
{
    addColumns();
    // Only SUPPLIER, ACTUALCOST and DISC change; the pack costs stay. DISC is measured against
    // each item's own actual trade price: (19.0001 − 15) / 19.0001 = 21.0530 %, and (20 − 15) / 20
    // = 25 %.
    QTest::newRow("special price")
        << "N" << 0
        << Call{"SET_SPECIAL_ITEM_PRICE", {{"UN", "A1"}, {"SUPPLIER", 7}, {"PRICE", money("15")}}}
        << Expectation{"a1 SUPPLIER=7,ACTUALCOST=15,DISC=21.053", "a1b SUPPLIER=7,ACTUALCOST=15,DISC=25"};
    // Even under trade pricing, DISC follows the special price. (1.2345 − 2.5) / 1.2345 =
    // −102.5111 %. With a trade price of 0, ACTUALTRADE takes the price and DISC stays 0.
    QTest::newRow("special price above trade, and on a trade of 0")
        << "T" << 0
        << Call{"SET_SPECIAL_ITEM_PRICE", {{"UN", "B0"}, {"SUPPLIER", 8}, {"PRICE", money("2.5")}}}
        << Expectation{"b0 SUPPLIER=8,ACTUALCOST=2.5,DISC=-102.5111",
                       "b0z SUPPLIER=8,ACTUALCOST=2.5,DISC=0,ACTUALTRADE=2.5"};
    // A price of 0 gives a discount of 100.
    QTest::newRow("special price 0")
        << "N" << 0 << Call{"SET_SPECIAL_ITEM_PRICE", {{"UN", "B2"}, {"SUPPLIER", 1}, {"PRICE", money("0")}}}
        << Expectation{"b2 SUPPLIER=1,ACTUALCOST=0,DISC=100"};

}

void TestRepricingProcedures::alternateItem_data()
{
    addColumns();
    // Section 0 replaces A1 in both sections. The replacements are priced at the estimate's level
    // 0, so B2 gets 6/33.33.
    QTest::newRow("replace in all sections")
        << "N" << 0 << Call{"SET_ALTERNATE_ITEM", {{"SECTIONNO", 0}, {"OLD_UN", "A1"}, {"NEW_UN", "B2"}}}
        << Expectation{"a1 =B2", "a1b =B2"};
    // Only a1b, in section 2, changes. A2 at level 11 names no supplier, so it takes its preferred
    // 3/5.
    QTest::newRow("replace in one section, at the best level")
        << "N" << 11 << Call{"SET_ALTERNATE_ITEM", {{"SECTIONNO", 2}, {"OLD_UN", "A1"}, {"NEW_UN", "A2"}}}
        << Expectation{"a1b =A2"};
    // An item whose part has left the catalogue can still be replaced. B1 at level 12 takes 5/25.
    QTest::newRow("replace a part that left the catalogue")
        << "N" << 12 << Call{"SET_ALTERNATE_ITEM", {{"SECTIONNO", 0}, {"OLD_UN", "A0"}, {"NEW_UN", "B1"}}}
        << Expectation{"a0 =B1"};
    QTest::newRow("replace, trade")
        << "T" << 3 << Call{"SET_ALTERNATE_ITEM", {{"SECTIONNO", 2}, {"OLD_UN", "B0"}, {"NEW_UN", "A1"}}}
        << Expectation{"b0 =A1", "b0z =A1"};

}

// USE_MAN_GROUP 1 swaps each item for a member of its group that has the new manufacturer's short
// name.
void TestRepricingProcedures::altParts_data()
{
    addColumns();
    // A0, still listed in group 1 under ACME, is swapped like A1. Group 1's only BOLT member is
    // B1.
    QTest::newRow("alternates of one group")
        << "N" << 0
        << Call{"SET_ALT_PARTS", {{"SECTIONNO", 0}, {"USE_MAN_GROUP", 1}, {"ALT_GROUP", 1}, {"OLD_MAN", "ACME"}, {"NEW_MAN", "BOLT"}}}
        << Expectation{"a1 =B1", "a1b =B1", "a0 =B1"};
    // Without a group, A1 uses group 1, the lower of its two groups, and gets B1. A2 is only in
    // group 2, whose BOLT members are B0 and B2, and gets B0 as the lower key.
    QTest::newRow("alternates of any group: lowest group, then lowest key")
        << "N" << 11
        << Call{"SET_ALT_PARTS", {{"SECTIONNO", 0}, {"USE_MAN_GROUP", 1}, {"NEW_MAN", "BOLT"}}}
        << Expectation{"a1 =B1", "a1b =B1", "a0 =B1", "a2 =B0"};
    // Section 2 holds only a1b among the ACME items. In group 2 it gets B0, the lower BOLT key.
    QTest::newRow("alternates in one section")
        << "N" << 0
        << Call{"SET_ALT_PARTS", {{"SECTIONNO", 2}, {"USE_MAN_GROUP", 1}, {"ALT_GROUP", 2}, {"OLD_MAN", "ACME"}, {"NEW_MAN", "BOLT"}}}
        << Expectation{"a1b =B0"};
    // Group 1's ACME members are A1 and A0, but A0 is not in the catalogue, so B1 gets A1. In
    // group 2, B2 and B0 get A1, the lower of A1 and A2.
    QTest::newRow("alternates back: a member that left the catalogue does not count")
        << "T" << 12 << Call{"SET_ALT_PARTS", {{"SECTIONNO", 0}, {"USE_MAN_GROUP", 1}, {"NEW_MAN", "ACME"}}}
        << Expectation{"b1 =A1", "b2 =A1", "b0 =A1", "b0z =A1"};
    // COBALT has no members in any group, so the call succeeds and changes nothing.
    QTest::newRow("alternates of a manufacturer without members")
        << "N" << 0
        << Call{"SET_ALT_PARTS", {{"SECTIONNO", 0}, {"USE_MAN_GROUP", 1}, {"ALT_GROUP", 1}, {"OLD_MAN", "COBALT"}, {"NEW_MAN", "BOLT"}}}
        << Expectation{};
}

void TestRepricingProcedures::changesExactlyTheNamedItems()
{
    QFETCH(QString, netTrade);
    QFETCH(int, discLevel);
    QFETCH(Call, call);
    QFETCH(Expectation, expected);
    Connection& db = m_bench->connection();
    Estimate estimate(db, m_bench->nextNumber());
    buildEstimate(estimate, netTrade, discLevel);
    // Taken after the build and before the call. Any column the expectation does not name must
    // keep this value.
    const QMap<QString, Row> before = items(db, estimate.number());

    // The named items' columns after the call.
    QMap<QString, Row> changes;
    // An expectation is a tag followed by either =PART, SUPPLIER/DISCOUNT or literal column=value
    // pairs.
    for (const QString& e : expected) {
        const QString tag = e.section(' ', 0, 0);
        const QString what = e.section(' ', 1);
        if (what.startsWith('='))
            changes[tag] = replaced(db, what.mid(1), discLevel, netTrade == "N");
        else if (what.contains('/'))
            changes[tag] = priced(before.value(tag), what.section('/', 0, 0).toInt(),
                                  Money::parse(what.section('/', 1)), netTrade == "N");
        else
            for (const QString& pair : what.split(',')) {
                const QString column = pair.section('=', 0, 0), value = pair.section('=', 1);
                // SUPPLIER stays a plain integer. Every other value goes through Money, so "15"
                // compares as Money's string.
                changes[tag][column] = column == "SUPPLIER" ? value : Money::parse(value).toString();
            }
    }

    run(db, estimate.number(), call);

    const QMap<QString, Row> after = items(db, estimate.number());
    // The same tags before and after show that no item was added or removed.
    QCOMPARE(after.keys(), before.keys());
    for (auto it = after.begin(); it != after.end(); ++it) {
        const Row& was = before.value(it.key());
        const Row want = changes.value(it.key());
        for (auto col = it.value().begin(); col != it.value().end(); ++col) {
            // A named column must take its wanted value. Any other column must keep its old value,
            // except the totals of a changed item.
            const bool named = want.contains(col.key());
            if (!named && changes.contains(it.key()) && derived(col.key()))
                continue;   // the line values follow the new prices; the totals check covers them
            const QString expectedValue = named ? want.value(col.key()) : was.value(col.key());
            QVERIFY2(col.value() == expectedValue,
                     qPrintable(QStringLiteral("%1 %2: expected %3, got %4")
                                    .arg(it.key(), col.key(), expectedValue, col.value())));
        }
    }
    // Only the level procedure changes the estimate's level.
    const bool levelCall = call.procedure == "SET_DISCOUNT_LEVEL";
    // The expected level is the call's DISC_LEVEL for the level procedure, and the level before
    // the call for any other.
    QCOMPARE(headerLevel(db, estimate.number()),
             QString::number(levelCall ? call.inputs.value("DISC_LEVEL").toInt() : discLevel));

    // Recalculating must leave every stored figure as the call left it.
    const Snapshot left = estimate.snapshot();
    estimate.recalc();
    const QStringList diffs = differences(estimate.snapshot(), left);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join('\n')));
}

// The costs of a discount are one rounding of the exact value, halves to the even neighbour:
// 10.0001 at 50 % is 5.00005, stored 5.0000; 0.85 at 50 % is exactly 0.425; 2.0003 at 35 % is
// 1.300195, stored 1.3002.
void TestRepricingProcedures::costsAreRoundedOnceHalfEven()
{
    Connection& db = m_bench->connection();
    Estimate estimate(db, m_bench->nextNumber());
    buildEstimate(estimate, "N", 0);
    // Level 3 gives b2 supplier 1 with 0 % and a1 35 %. The range call then puts b1 and b2 at 50
    // %.
    run(db, estimate.number(), {"SET_DISCOUNT_LEVEL", {{"DISC_LEVEL", 3}}});
    run(db, estimate.number(),
        {"SET_DISCOUNT_PREF_MANRANGE", {{"RANGE", 1}, {"MANUFACTURER", 200}, {"SUPPLIER", 4}, {"DISCOUNT", money("50")}}});
    const QMap<QString, Row> after = items(db, estimate.number());
    const auto cost = [&](const char* tag, const char* column) { return Money::parse(after[tag][column]); };
    QCOMPARE(cost("b2", "COSTCARTON"), dec("5.0000"));
    QCOMPARE(cost("b2", "ACTUALCOST"), dec("5.0000"));
    QCOMPARE(cost("b2", "COSTSPLITPK"), dec("0.425"));
    QCOMPARE(cost("a1", "COSTSPLITPK"), dec("1.3002"));
    QCOMPARE(cost("a1", "ACTUALCOST"), dec("12.3501"));
}

void TestRepricingProcedures::refusalChangesNothing_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("estimate");   // empty: the test's own
    // The estimate defaults to empty, and an empty estimate means the one the test builds.
    const auto add = [](const char* name, const Call& call, const char* message, const char* estimate = "") {
        QTest::newRow(name) << call << QString::fromLatin1(message) << QString::fromLatin1(estimate);
    };
    add("estimate that does not exist", {"SET_DISCOUNT_LEVEL", {{"DISC_LEVEL", 1}}}, "Estimate NOSUCH does not exist",
        "NOSUCH");
    add("level 13", {"SET_DISCOUNT_LEVEL", {{"DISC_LEVEL", 13}}}, "Discount level 13 does not exist");
    add("level -1", {"SET_DISCOUNT_LEVEL", {{"DISC_LEVEL", -1}}}, "Discount level -1 does not exist");
    // The level input is missing, so the procedure receives null.
    add("no level", {"SET_DISCOUNT_LEVEL", {}}, "Discount level (none) does not exist");
    add("discount above 100", {"SET_DISCOUNT_PREF_MANGROUP", {{"MANUFACTURER", 100}, {"SUPPLIER", 2}, {"DISCOUNT", money("150")}}},
        "between 0 and 100");
    add("negative discount",
        {"SET_DISCOUNT_PREF_MANRANGE", {{"RANGE", 1}, {"MANUFACTURER", 100}, {"SUPPLIER", 2}, {"DISCOUNT", money("-0.01")}}},
        "between 0 and 100");
    add("no discount", {"SET_DISCOUNT_PREF_MANGROUP", {{"MANUFACTURER", 100}, {"SUPPLIER", 2}}}, "No discount");
    add("no manufacturer", {"SET_DISCOUNT_PREF_MANGROUP", {{"SUPPLIER", 2}, {"DISCOUNT", money("5")}}},
        "No manufacturer group");
    add("no range", {"SET_DISCOUNT_PREF_MANRANGE", {{"MANUFACTURER", 100}, {"SUPPLIER", 2}, {"DISCOUNT", money("5")}}},
        "No manufacturer range");
    add("special price of the one-off key", {"SET_SPECIAL_ITEM_PRICE", {{"UN", "SP_NON_DB"}, {"SUPPLIER", 2}, {"PRICE", money("1")}}},
        "every one-off item");
    add("special price of text lines", {"SET_SPECIAL_ITEM_PRICE", {{"UN", "TEXT"}, {"SUPPLIER", 2}, {"PRICE", money("1")}}},
        "every text line");
    add("special price without a part", {"SET_SPECIAL_ITEM_PRICE", {{"UN", ""}, {"SUPPLIER", 2}, {"PRICE", money("1")}}},
        "No part was given");
    add("negative price", {"SET_SPECIAL_ITEM_PRICE", {{"UN", "A1"}, {"SUPPLIER", 2}, {"PRICE", money("-1")}}},
        "cannot be below 0");
    add("no price", {"SET_SPECIAL_ITEM_PRICE", {{"UN", "A1"}, {"SUPPLIER", 2}}}, "No price");
    // The price is accepted as Money but is refused by the procedure.
    add("price too large for the lines", {"SET_SPECIAL_ITEM_PRICE", {{"UN", "A1"}, {"SUPPLIER", 2}, {"PRICE", money("900000000000000")}}},
        "too large");
    add("replace by the one-off key", {"SET_ALTERNATE_ITEM", {{"SECTIONNO", 0}, {"OLD_UN", "A1"}, {"NEW_UN", "SP_NON_DB"}}},
        "every one-off item");
    add("replace text lines", {"SET_ALTERNATE_ITEM", {{"SECTIONNO", 0}, {"OLD_UN", "TEXT"}, {"NEW_UN", "A1"}}},
        "every text line");
    // A0 is still an item key and a group member, but it cannot be a replacement.
    add("replace by a part not in the catalogue", {"SET_ALTERNATE_ITEM", {{"SECTIONNO", 0}, {"OLD_UN", "A1"}, {"NEW_UN", "A0"}}},
        "A0 is not in the catalogue");
    add("replace in a section that does not exist", {"SET_ALTERNATE_ITEM", {{"SECTIONNO", 9}, {"OLD_UN", "A1"}, {"NEW_UN", "B1"}}},
        "Section 9 of estimate");
    add("alternates not by manufacturer", {"SET_ALT_PARTS", {{"SECTIONNO", 0}, {"USE_MAN_GROUP", 0}, {"NEW_MAN", "BOLT"}}},
        "USE_MAN_GROUP must be 1");
    add("alternates without a manufacturer", {"SET_ALT_PARTS", {{"SECTIONNO", 0}, {"USE_MAN_GROUP", 1}}},
        "No replacement manufacturer");
    add("alternates of an unknown manufacturer", {"SET_ALT_PARTS", {{"SECTIONNO", 0}, {"USE_MAN_GROUP", 1}, {"NEW_MAN", "NOPE"}}},
        "short name NOPE");
    add("alternates of a group that does not exist",
        {"SET_ALT_PARTS", {{"SECTIONNO", 0}, {"USE_MAN_GROUP", 1}, {"ALT_GROUP", 99}, {"NEW_MAN", "BOLT"}}},
        "group 99 does not exist");
    add("alternates in a section that does not exist",
        {"SET_ALT_PARTS", {{"SECTIONNO", -1}, {"USE_MAN_GROUP", 1}, {"NEW_MAN", "BOLT"}}}, "Section -1 of estimate");
}

void TestRepricingProcedures::refusalChangesNothing()
{
    QFETCH(Call, call);
    QFETCH(QString, message);
    QFETCH(QString, estimate);
    Connection& db = m_bench->connection();
    Estimate built(db, m_bench->nextNumber());
    // Level 4 is set so that an unchanged header level can be told from any level a call would
    // set.
    buildEstimate(built, "N", 4);
    const QMap<QString, Row> before = items(db, built.number());
    const Snapshot totals = built.snapshot();
    try {
        run(db, estimate.isEmpty() ? built.number() : estimate, call);
        // Reached only if the procedure raised no error.
        QFAIL("the call was not refused");
    } catch (const DbError& e) {
        // Only a part of the message is required to appear in the error's text.
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // The items, the header level and the stored totals must all be exactly as before the refused
    // call.
    QCOMPARE(items(db, built.number()), before);
    QCOMPARE(headerLevel(db, built.number()), QStringLiteral("4"));
    const QStringList diffs = differences(totals, built.snapshot());
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join('\n')));
}

// An estimator may run every procedure; what is left is committed and still what RECALC_ESTIMATE
// computes.
void TestRepricingProcedures::estimatorRunsEveryProcedure()
{
    // A separate connection as the estimator account REPRICER, so each procedure runs with that
    // account's rights.
    Connection conn(m_bench->estimator(QStringLiteral("REPRICER")));
    conn.connect();
    Estimate estimate(conn, m_bench->nextNumber());
    buildEstimate(estimate, "N", 0);
    // The estimate is committed before the calls, and each call is committed after it runs. This
    // way each call runs in its own transaction on what the earlier calls left, and the pending
    // rollback in cleanup has nothing of theirs to undo.
    conn.commit();
    const QList<Call> calls = {
        {"SET_DISCOUNT_LEVEL", {{"DISC_LEVEL", 11}}},
        {"SET_DISCOUNT_PREF_MANGROUP", {{"MANUFACTURER", 200}, {"SUPPLIER", 3}, {"DISCOUNT", money("12.5")}}},
        {"SET_DISCOUNT_PREF_MANRANGE", {{"RANGE", 2}, {"MANUFACTURER", 100}, {"SUPPLIER", 4}, {"DISCOUNT", money("7")}}},
        {"SET_SPECIAL_ITEM_PRICE", {{"UN", "A1"}, {"SUPPLIER", 7}, {"PRICE", money("14.25")}}},
        {"SET_ALTERNATE_ITEM", {{"SECTIONNO", 1}, {"OLD_UN", "B1"}, {"NEW_UN", "A1"}}},
        {"SET_ALT_PARTS", {{"SECTIONNO", 0}, {"USE_MAN_GROUP", 1}, {"ALT_GROUP", 2}, {"NEW_MAN", "BOLT"}}},
    };
    for (const Call& call : calls) {
        run(conn, estimate.number(), call);
        conn.commit();
    }
    const QMap<QString, Row> after = items(conn, estimate.number());
    // Replaced by A1 in section 1, then as a member of group 2 by its BOLT alternative.
    QCOMPARE(after["b1"]["UN"], QStringLiteral("B0"));
    // a2 is A2, which is only in group 2, so it takes B0, the lower of the BOLT keys B0 and B2.
    QCOMPARE(after["a2"]["UN"], QStringLiteral("B0"));
    QCOMPARE(headerLevel(conn, estimate.number()), QStringLiteral("11"));
    const Snapshot left = estimate.snapshot();
    estimate.recalc();
    const QStringList diffs = differences(estimate.snapshot(), left);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join('\n')));
    // The unchanged recalculation is committed as well.
    conn.commit();
}

QTEST_GUILESS_MAIN(TestRepricingProcedures)
#include "test_repricing_procedures.moc"
