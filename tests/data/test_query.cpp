/*
 * Runs Query and StoredProc against a throwaway database built from Schema. Each test gets a fresh
 * TempDatabase and Connection in init and drops both in cleanup, so no test sees another's rows.
 * Tests bind parameters, execute or open, then read fields, move between rows, edit under cached
 * updates or refresh, and check values, signals, handler order and DbError messages and codes.
 * Where a value must be the one the server stored, the test commits and reads through a second
 * connection to the same TempDatabase.
 */
#include "DbFixture.h"

#include "data/DbError.h"
#include "data/Query.h"
#include "data/StoredProc.h"

#include <QtTest>
#include <limits>

namespace {
// The tables and procedures each test database starts with. AMOUNTS has one column for each kind
// of value the tests convert: scaled numerics at 4, 2 and 3 places, an integer, fixed and variable
// text, a text blob, a date and a timestamp. ADD_PRICE updates PARTS and returns the stored price,
// so its result shows the update ran. NO_INPUTS is called with no parameters at all.
const QStringList Schema = {
    "create table AMOUNTS (ID integer not null primary key, BIG numeric(18,4), SMALL numeric(9,2),"
    " THREE numeric(9,3), QTY integer, CODE char(3), NAME varchar(20), NOTES blob sub_type text,"
    " DATED date, STAMPED timestamp)",
    "create table PARTS (UN varchar(10) not null primary key, DESCRIPTION varchar(40), PRICE numeric(18,4))",
    "create procedure ADD_PRICE (UN varchar(10), DELTA numeric(18,4)) returns (NEW_PRICE numeric(18,4)) as "
    "begin update PARTS set PRICE = PRICE + :DELTA where UN = :UN; "
    "select PRICE from PARTS where UN = :UN into :NEW_PRICE; end",
    "create procedure NO_INPUTS returns (ANSWER integer) as begin ANSWER = 42; end",
};
}

// A Qt Test case: each private slot runs as a test, and a slot ending in _data supplies rows, each
// row running its namesake once.
class TestQuery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void moneyRoundTrip_data();
    void moneyRoundTrip();
    void otherScalesReadExactly();
    void textRoundTrip_data();
    void textRoundTrip();
    void datesAndNulls();
    void namedParameters();
    void parameterErrors_data();
    void parameterErrors();
    void searchTextLongerThanItsColumnFindsNothing_data();
    void searchTextLongerThanItsColumnFindsNothing();
    void serverErrorCarriesCodes();
    void updateConflictIsRecognised();
    void navigation();
    void locateFilterAndBookmark();
    void calculatedFieldsAndDisplay();
    void masterDetail();
    void storedProcedure();
    void refreshKeepsPosition();
    void refreshRecordReadsTheCurrentRowAlone();
    void refreshRecordOfARowNoLongerSelected();
    void refreshRecordRefused_data();
    void refreshRecordRefused();
    void settingSqlAgainReadsAgain();
    void parameterTestedForNull();
    void editingEventsAndCancel();
    void fieldLengthRefusedOrCut();
    void cancelUpdatesRestoresRows();
    void storedValuesAreNoChange_data();
    void storedValuesAreNoChange();

private:
    // Made anew before each test and released after it; cleanup resets the connection before this
    // database.
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<Connection> m_conn;
    void insertAmount(int id, const QVariant& big, const QVariant& small = QVariant());
};

void TestQuery::initTestCase()
{
    // Called once before the first test, ahead of any database made in init.
    initDataTests();
}

void TestQuery::init()
{
    // A new database per test, created from Schema, so rows written by one test never reach the
    // next.
    m_db = std::make_unique<TempDatabase>(Schema);
    m_conn = m_db->connect();
}

void TestQuery::cleanup()
{
    // The connection is released first, while the database it is attached to still exists.
    m_conn.reset();
    m_db.reset();
}

// Inserts one AMOUNTS row with only ID, BIG and SMALL set, and fails the test unless exactly one
// row was written. small defaults to an empty QVariant.
void TestQuery::insertAmount(int id, const QVariant& big, const QVariant& small)
{
    Query q(*m_conn, "insert into AMOUNTS (ID, BIG, SMALL) values (:ID, :BIG, :SMALL)");
    q.param("ID").setAsInteger(id);
    q.param("BIG").setValue(big);
    q.param("SMALL").setValue(small);
    q.execute();
    QCOMPARE(q.rowsAffected(), 1);
}

void TestQuery::moneyRoundTrip_data()
{
    // Raw Money values in ten-thousandths, as the "one ten-thousandth" row shows. The extremes
    // check that the whole qint64 range fits BIG, a numeric(18,4).
    QTest::addColumn<qint64>("raw");
    QTest::newRow("maximum") << std::numeric_limits<qint64>::max();
    QTest::newRow("minimum") << std::numeric_limits<qint64>::min();
    QTest::newRow("one ten-thousandth") << qint64(1);
    QTest::newRow("negative cents") << qint64(-12345678901234);
    QTest::newRow("zero") << qint64(0);
}

void TestQuery::moneyRoundTrip()
{
    QFETCH(qint64, raw);
    insertAmount(1, QVariant::fromValue(Money::fromRaw(raw)));
    // The value is committed and read back on a second connection, so the value compared is the
    // one the server stored.
    m_conn->commit();
    auto other = m_db->connect();
    Query q(*other, "select BIG from AMOUNTS where ID = 1");
    q.open();
    QCOMPARE(q.field("BIG").asMoney().raw(), raw);
    QCOMPARE(q.field("BIG").type(), FieldType::Money);
}

void TestQuery::otherScalesReadExactly()
{
    // Values the server computes at other scales: exact, rounded half to even at four places.
    Query q(*m_conn, "select cast(12345.67 as numeric(9,2)) as A, cast(1.2345 as numeric(18,4)) * cast(0.5 as numeric(18,4)) as B,"
                     " cast(1.2355 as numeric(18,4)) * cast(1 as numeric(18,4)) as C, cast(-0.00025 as numeric(18,8)) as D"
                     " from RDB$DATABASE");
    q.open();
    // A numeric(9,2) still reads as Money shown at four places, while decimals() keeps the
    // column's own two.
    QCOMPARE(q.field("A").asMoney().toString(), QStringLiteral("12345.6700"));
    QCOMPARE(q.field("A").decimals(), 2);
    // The product of two scale-4 numerics comes back at scale -8, that is eight places, so the
    // reader must round it to four.
    QCOMPARE(q.field("B").column().scale, short(-8));
    QCOMPARE(q.field("B").asMoney().toString(), QStringLiteral("0.6172"));   // 0.61725 -> even
    // C is also a scale -8 product but has no digits past the fourth place, so it reads unchanged.
    QCOMPARE(q.field("C").asMoney().toString(), QStringLiteral("1.2355"));
    QCOMPARE(q.field("D").asMoney().toString(), QStringLiteral("-0.0002"));  // -0.00025 -> even

    // Writing to a 2- and 3-place column rounds the same way.
    insertAmount(1, QVariant(), QVariant::fromValue(Money::parse("2.345")));
    // SMALL got 2.345 through insertAmount, halfway between 2.34 and 2.35, and is stored as the
    // even 2.34. THREE gets 1.2345 here and becomes 1.234 the same way.
    Query w(*m_conn, "update AMOUNTS set THREE = :T where ID = 1");
    w.param("T").setAsMoney(Money::parse("1.2345"));
    w.execute();
    Query r(*m_conn, "select SMALL, THREE from AMOUNTS");
    r.open();
    QCOMPARE(r.field("SMALL").asMoney().toString(), QStringLiteral("2.3400"));
    QCOMPARE(r.field("THREE").asMoney().toString(), QStringLiteral("1.2340"));
}

void TestQuery::textRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    // Rows of non-ASCII text. "full length" fills all 20 NAME characters with non-ASCII letters,
    // so the limit must be counted in characters. "astral" holds a character outside the 16-bit
    // range, which takes two QChars.
    QTest::newRow("pound") << QString::fromUtf8("£12.50 Café crème");
    QTest::newRow("accents") << QString::fromUtf8("Ærøskøbing Straße ñ");
    QTest::newRow("full length") << QString::fromUtf8("éééééééééééééééééééé");
    QTest::newRow("astral") << QString::fromUtf8("pipe \U0001F527 bend");
}

void TestQuery::textRoundTrip()
{
    QFETCH(QString, text);
    Query q(*m_conn, "insert into AMOUNTS (ID, CODE, NAME, NOTES) values (1, :CODE, :NAME, :NOTES)");
    // CODE is char(3) and gets two characters, so the server pads it; the read-back expects the
    // padding gone.
    q.param("CODE").setAsString(QString::fromUtf8("£é"));
    q.param("NAME").setAsString(text);
    // Over 3000 copies of the text make the blob far longer than any varchar, checking that a long
    // memo survives whole.
    q.param("NOTES").setAsString(text + "\n" + text.repeated(3000));
    q.execute();
    m_conn->commit();
    auto other = m_db->connect();
    // Finding the row by NAME through a parameter checks that the bound text compares equal to
    // what was stored, not only that it reads back.
    Query r(*other, "select CODE, NAME, NOTES from AMOUNTS where NAME = :NAME");
    r.param("NAME").setAsString(text);
    r.open();
    QCOMPARE(r.recordCount(), 1);
    QCOMPARE(r.field("NAME").asString(), text);
    // size() gives the column length in characters: 20.
    QCOMPARE(r.field("NAME").size(), 20);
    QCOMPARE(r.field("CODE").asString(), QString::fromUtf8("£é"));   // CHAR padding removed
    QCOMPARE(r.field("NOTES").asString(), text + "\n" + text.repeated(3000));
    QCOMPARE(r.field("NOTES").type(), FieldType::Memo);
}

void TestQuery::datesAndNulls()
{
    // One statement runs twice with changed parameter values, so each execute must bind the values
    // set since the last one.
    Query q(*m_conn, "insert into AMOUNTS (ID, DATED, STAMPED, QTY) values (:ID, :D, :S, :Q)");
    q.param("ID").setAsInteger(1);
    q.param("D").setAsDate(QDate(1858, 11, 17));
    // The milliseconds are part of the value compared below, so the timestamp must keep them.
    q.param("S").setAsDateTime(QDateTime(QDate(2026, 3, 1), QTime(13, 45, 7, 250)));
    q.param("Q").setNull();
    q.execute();
    q.param("ID").setAsInteger(2);
    // Strings are converted to each parameter's column type: an ISO date, here a leap day, and an
    // integer with spaces around it.
    q.param("D").setAsString("2024-02-29");
    q.param("S").setNull();
    q.param("Q").setAsString(" 17 ");
    q.execute();
    Query r(*m_conn, "select * from AMOUNTS order by ID");
    r.open();
    QCOMPARE(r.field("DATED").asDate(), QDate(1858, 11, 17));
    QCOMPARE(r.field("STAMPED").asDateTime(), QDateTime(QDate(2026, 3, 1), QTime(13, 45, 7, 250)));
    QVERIFY(r.field("QTY").isNull());
    // A null integer still reads as 0 through asInteger; only isNull tells it apart from a stored
    // zero.
    QCOMPARE(r.field("QTY").asInteger(), 0);
    QVERIFY(r.field("NAME").isNull());
    r.next();
    QCOMPARE(r.field("DATED").asDate(), QDate(2024, 2, 29));
    QVERIFY(r.field("STAMPED").isNull());
    QCOMPARE(r.field("QTY").asInteger(), 17);
}

void TestQuery::namedParameters()
{
    // Parameter names match without regard to case. The SQL writes :price and the loop binds "un"
    // and "PRICE", while paramNames reports them upper-cased in order of first use.
    Query ins(*m_conn, "insert into PARTS (UN, DESCRIPTION, PRICE) values (:UN, :DESCRIPTION, :price)");
    for (int i = 1; i <= 3; ++i) {
        ins.param("un").setAsString(QString("P%1").arg(i));
        ins.param("DESCRIPTION").setAsString(QString("Part ':X' %1 -- not a comment").arg(i));
        ins.param("PRICE").setAsMoney(Money(i * 10));
        ins.execute();
    }
    QCOMPARE(ins.paramNames(), QStringList({"UN", "DESCRIPTION", "PRICE"}));

    // One name used twice, an OLD_ name, and ':' inside quotes and comments left alone.
    Query q(*m_conn, "select UN, ':NOT_A_PARAM' as T from PARTS /* :NOR_THIS */ where (UN = :OLD_UN or PRICE > :LIMIT)"
                     " and PRICE <> :LIMIT -- :NOR_THAT\n order by UN");
    // LIMIT is listed once though used twice; one value binds both places.
    QCOMPARE(q.paramNames(), QStringList({"OLD_UN", "LIMIT"}));
    q.param("OLD_UN").setAsString("P1");
    q.param("LIMIT").setAsInteger(20);
    q.open();
    // With LIMIT 20 and P1..P3 priced 10, 20 and 30, P1 passes by its UN and P3 by a price above
    // 20. P2 fails both tests and is also excluded by PRICE <> 20, which leaves two rows in UN
    // order.
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.field("UN").asString(), QStringLiteral("P1"));
    QCOMPARE(q.field("T").asString(), QStringLiteral(":NOT_A_PARAM"));
    q.last();
    QCOMPARE(q.field("UN").asString(), QStringLiteral("P3"));

    // Replacing the SQL keeps the values of the names still used.
    q.setSql("select count(*) from PARTS where PRICE >= :LIMIT");
    q.open();
    // LIMIT still holds 20, so the count is P2 and P3. OLD_UN has left the SQL and is no longer a
    // parameter, so asking for it throws.
    QCOMPARE(q.field(0).asInteger(), 2);
    QVERIFY_THROWS_EXCEPTION(DbError, q.param("OLD_UN"));
}

void TestQuery::parameterErrors_data()
{
    QTest::addColumn<QString>("param");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    // Each row binds one bad value, and the message names the parameter and the fault. 21
    // characters exceeds NAME's 20; 3000000000 and 30000000 are beyond what QTY and SMALL hold.
    QTest::newRow("text too long") << "NAME" << QVariant(QString(21, QChar(0xE9))) << "Parameter NAME: the text is longer than its column (at most 20 characters).";
    QTest::newRow("garbage number") << "QTY" << QVariant("12abc") << "Parameter QTY: \"12abc\" is not a valid number.";
    QTest::newRow("integer overflow") << "QTY" << QVariant(qlonglong(3000000000)) << "Parameter QTY: the number is too large for its column.";
    QTest::newRow("numeric(9,2) overflow") << "SMALL" << QVariant::fromValue(Money::fromInt(30000000)) << "Parameter SMALL: the number is too large for its column.";
    QTest::newRow("bad date") << "DATED" << QVariant("31/31/2020") << "Parameter DATED: \"31/31/2020\" is not a valid date or time.";
}

void TestQuery::parameterErrors()
{
    QFETCH(QString, param);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    Query q(*m_conn, "insert into AMOUNTS (ID, NAME, QTY, SMALL, DATED) values (1, :NAME, :QTY, :SMALL, :DATED)");
    q.param(param).setValue(value);
    try {
        // The error must come from the client before anything reaches the server: it carries no
        // server codes, and the count below shows no row was written.
        q.execute();
        QFAIL("no error");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), message);
        QVERIFY(e.codes().isEmpty());
    }
    Query count(*m_conn, "select count(*) from AMOUNTS");
    count.open();
    QCOMPARE(count.field(0).asInteger(), 0);
}

// Text that no row can hold, looked for: the search finds nothing and says nothing. A pattern whose
// wildcards the SQL joins on finds a text as long as the column; in an OR the other conditions count.
void TestQuery::searchTextLongerThanItsColumnFindsNothing_data()
{
    // condition is spliced into the WHERE clause. found lists the IDs expected, as strings in ID
    // order.
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");   // IDs
    const QString twenty = QStringLiteral("Twenty characters ok");
    const QString longer = twenty + QStringLiteral("!");
    const QString equal = QStringLiteral("NAME = :T");
    const QString contains = QStringLiteral("UPPER(NAME) like '%' || UPPER(:T) || '%'");
    QTest::newRow("equal, as long as the column") << equal << twenty << QStringList{"1"};
    QTest::newRow("equal, longer") << equal << longer << QStringList{};
    QTest::newRow("starting with, longer") << "NAME starting with :T" << longer << QStringList{};
    // Lower-case search text still matches, because the condition upper-cases both sides.
    QTest::newRow("contains, as long as the column") << contains << twenty.toLower() << QStringList{"1"};
    QTest::newRow("contains, longer") << contains << longer << QStringList{};
    QTest::newRow("contains, longer in accented letters") << contains << QString(21, QChar(0xE9)) << QStringList{};
    // Only the NAME comparison is impossible; the query still runs and returns row 2 through ID =
    // 2.
    QTest::newRow("longer, or another condition") << "NAME = :T or ID = 2" << longer << QStringList{"2"};
    // CODE is char(3), so four characters can never equal it.
    QTest::newRow("fixed-length column, longer") << "CODE = :T" << "ABCD" << QStringList{};
}

void TestQuery::searchTextLongerThanItsColumnFindsNothing()
{
    QFETCH(QString, condition);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    // Row 1's NAME fills all 20 characters of its column; row 2's is short.
    Query(*m_conn, "insert into AMOUNTS (ID, NAME, CODE) values (1, 'Twenty characters ok', 'ABC')").execute();
    Query(*m_conn, "insert into AMOUNTS (ID, NAME, CODE) values (2, 'Other', 'XYZ')").execute();
    Query q(*m_conn, "select ID from AMOUNTS where " + condition + " order by ID");
    q.param("T").setAsString(text);
    q.open();
    QStringList ids;
    for (; !q.eof(); q.next())
        ids << q.field(0).asString();
    QCOMPARE(ids, found);
}

void TestQuery::serverErrorCarriesCodes()
{
    // The second insert of ID 1 breaks the primary key.
    insertAmount(1, QVariant());
    try {
        insertAmount(1, QVariant());
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY(e.hasCode(DbError::UniqueViolation));
        QVERIFY(e.message().contains("violation of PRIMARY or UNIQUE KEY"));
        QVERIFY(e.message().contains("AMOUNTS"));
        // Requires that no two consecutive lines of the server message are the same.
        const QStringList lines = e.message().split('\n');
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY(lines[i] != lines[i - 1]);
    }
    try {
        Query q(*m_conn, "select NOPE from AMOUNTS");
        q.open();
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY(e.message().contains("NOPE"));
        // An unknown column gives the server's SQL code, which sqlCode() exposes.
        QCOMPARE(e.sqlCode(), -206);
    }
}

// A snapshot that writes a row another attachment changed and committed meanwhile meets an update
// conflict, which callers recognise in order to make the write again; other errors are not one.
void TestQuery::updateConflictIsRecognised()
{
    insertAmount(1, QVariant());
    m_conn->commit();
    // A snapshot connection. Its read comes before the change commits, so its view of the row is
    // older than that commit.
    auto snapshot = m_db->connect(Connection::Isolation::Snapshot);
    Query read(*snapshot, "select QTY from AMOUNTS where ID = 1");
    read.open();
    Query change(*m_conn, "update AMOUNTS set QTY = 1 where ID = 1");
    change.execute();
    m_conn->commit();
    try {
        Query late(*snapshot, "update AMOUNTS set QTY = 2 where ID = 1");
        // Writing a row that the committed change already altered fails as an update conflict.
        // This is reported both as a code and by isUpdateConflict.
        late.execute();
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY(e.hasCode(DbError::UpdateConflict));
        QVERIFY(e.isUpdateConflict());
    }
    // Rolled back, so the snapshot's transaction holds nothing while the next error is checked.
    snapshot->rollback();
    try {
        // A duplicate key is a server error too, but not an update conflict.
        insertAmount(1, QVariant());
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY(!e.isUpdateConflict());
    }
}

void TestQuery::navigation()
{
    for (int i = 1; i <= 5; ++i)
        insertAmount(i, QVariant::fromValue(Money(i)));
    Query q(*m_conn, "select ID from AMOUNTS order by ID");
    int scrolls = 0;
    // Counts every move of the current row; the loops below move many more than five times.
    q.afterScroll = [&](Query&) { ++scrolls; };
    q.open();
    QCOMPARE(q.recordCount(), 5);
    // Right after open the query sits on the first row, and bof() is already true.
    QVERIFY(q.bof());
    QVERIFY(!q.eof());
    QList<qint64> ids;
    for (q.first(); !q.eof(); q.next())
        ids << q.field("ID").asInteger();
    QCOMPARE(ids, QList<qint64>({1, 2, 3, 4, 5}));
    ids.clear();
    // Walks back from the last row until moving before the first one sets bof.
    for (q.last(); !q.bof(); q.prior())
        ids << q.field("ID").asInteger();
    QCOMPARE(ids, QList<qint64>({5, 4, 3, 2, 1}));
    // Record numbers start at 0: 2 is the third row, ID 3, and 5 is one past the last of five
    // rows, so setting it throws.
    q.setRecNo(2);
    QCOMPARE(q.field("ID").asInteger(), 3);
    QVERIFY(scrolls > 5);
    QVERIFY_THROWS_EXCEPTION(DbError, q.setRecNo(5));

    q.close();
    QVERIFY(!q.active());
    // The SQL has no :ID, so asking for that parameter throws.
    QVERIFY_THROWS_EXCEPTION(DbError, q.param("ID"));
}

void TestQuery::locateFilterAndBookmark()
{
    Query ins(*m_conn, "insert into PARTS (UN, DESCRIPTION, PRICE) values (:UN, :D, :P)");
    const QStringList descriptions = {"Cable 2.5mm RED", "cable clip", "Socket outlet", "Twin CABLE red", "Switch"};
    for (int i = 0; i < descriptions.size(); ++i) {
        ins.param("UN").setAsString(QString("SP%1").arg(i + 1));
        ins.param("D").setAsString(descriptions[i]);
        // Prices are written as the strings 0.5 to 4.5 and converted to the numeric column.
        ins.param("P").setAsString(QString("%1.5").arg(i));
        ins.execute();
    }
    Query q(*m_conn, "select * from PARTS order by UN");
    q.open();
    // A locate value is compared as the field's type, so "3.50" matches SP4's stored 3.5.
    QVERIFY(q.locate("PRICE", {QVariant("3.50")}));
    QCOMPARE(q.field("UN").asString(), QStringLiteral("SP4"));
    // Partial and case-insensitive, "socket" matches the start of "Socket outlet"; without the
    // options the same search fails.
    QVERIFY(q.locate("DESCRIPTION", {"socket"}, Query::CaseInsensitive | Query::PartialKey));
    QCOMPARE(q.field("UN").asString(), QStringLiteral("SP3"));
    QVERIFY(!q.locate("DESCRIPTION", {"socket"}));
    // A value that cannot convert to the field's type makes locate return false rather than throw,
    // and the current row stays on SP3.
    QVERIFY(!q.locate("PRICE", {"not a number"}));
    QCOMPARE(q.field("UN").asString(), QStringLiteral("SP3"));

    // The filter matches in any case: "Cable 2.5mm RED", "cable clip" and "Twin CABLE red".
    // Turning it on moves to the first of them.
    q.setFilterContains("DESCRIPTION", "cAbLe");
    q.setFiltered(true);
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(q.field("UN").asString(), QStringLiteral("SP1"));
    q.setFiltered(false);
    QCOMPARE(q.recordCount(), 5);

    // Bookmarks by key survive reading the rows again in another order.
    q.setKeyFields({"PARTS.UN"});
    // The key name can be table-qualified. The bookmark holds SP2's key rather than its position,
    // so it finds SP2 again in the new order.
    QVERIFY(q.locate("UN", {"SP2"}));
    const QVariant mark = q.bookmark();
    q.close();
    q.setSql("select * from PARTS order by DESCRIPTION desc");
    q.open();
    QVERIFY(q.gotoBookmark(mark));
    QCOMPARE(q.field("DESCRIPTION").asString(), QStringLiteral("cable clip"));
}

void TestQuery::calculatedFieldsAndDisplay()
{
    insertAmount(1, QVariant::fromValue(Money::parse("1234.5")), QVariant::fromValue(Money::parse("2.5")));
    insertAmount(2, QVariant::fromValue(Money::parse("-0.00005")), QVariant());
    Query q(*m_conn, "select ID, BIG, SMALL, QTY from AMOUNTS order by ID");
    // TOTAL exists only on the client; onCalcFields sets it from BIG and SMALL.
    q.addCalculatedField("TOTAL", FieldType::Money).setDisplayFormat("#,###,##0.000");
    q.defineField("BIG").setDisplayFormat("#,###,##0.000");
    q.defineField("SMALL").setDisplayFormat("0.00##");
    // onGetText replaces the displayed text. QTY is null in both rows, so its text is empty.
    q.defineField("QTY").onGetText = [](const Field& f) {
        return f.isNull() ? QString() : f.asInteger() == 1 ? QStringLiteral("Yes") : QStringLiteral("No");
    };
    q.onCalcFields = [](Query& self) {
        self.field("TOTAL").setAsMoney(self.field("BIG").asMoney() * self.field("SMALL").asMoney());
    };
    q.open();
    QCOMPARE(q.fieldNames(), QStringList({"ID", "BIG", "SMALL", "QTY", "TOTAL"}));
    // Row 1: 1234.5 × 2.5 = 3086.25, shown at four places by toString and as 3,086.250 by the
    // format.
    QCOMPARE(q.field("TOTAL").asMoney().toString(), QStringLiteral("3086.2500"));
    QCOMPARE(q.field("TOTAL").displayText(), QStringLiteral("3,086.250"));
    QCOMPARE(q.field("BIG").displayText(), QStringLiteral("1,234.500"));
    // The 0.00## format keeps two places and shows up to two more only when they are not zero, so
    // 2.5 shows as 2.50.
    QCOMPARE(q.field("SMALL").displayText(), QStringLiteral("2.50"));
    QCOMPARE(q.field("QTY").displayText(), QString());
    q.next();
    // Row 2's BIG came from -0.00005, which rounds half to even to zero at four places, so it
    // shows as 0.000 and TOTAL is zero.
    QCOMPARE(q.field("BIG").displayText(), QStringLiteral("0.000"));
    QCOMPARE(q.field("TOTAL").asMoney(), Money());
    // Read by row without moving.
    QCOMPARE(q.value(0, 4).value<Money>().toString(), QStringLiteral("3086.2500"));
    QCOMPARE(q.recNo(), 1);
}

void TestQuery::masterDetail()
{
    Query ins(*m_conn, "insert into PARTS (UN, PRICE) values (:UN, :P)");
    for (const char* un : {"A", "B"}) {
        ins.param("UN").setAsString(un);
        ins.param("P").setAsInteger(1);
        ins.execute();
    }
    insertAmount(1, QVariant());
    Query master(*m_conn, "select UN from PARTS order by UN");
    // The detail's :UN takes the master's current UN. The WHERE holds only for B, so the count is
    // 0 for A and 1, the single AMOUNTS row, for B.
    Query detail(*m_conn, "select count(*) as N, cast(:UN as varchar(10)) as UN from AMOUNTS where :UN = 'B'");
    detail.setMaster(&master);
    master.open();
    detail.open();
    QCOMPARE(detail.field("UN").asString(), QStringLiteral("A"));
    QCOMPARE(detail.field("N").asInteger(), 0);
    // Moving the master gives the detail the new UN without any call on the detail itself.
    master.next();
    QCOMPARE(detail.field("UN").asString(), QStringLiteral("B"));
    QCOMPARE(detail.field("N").asInteger(), 1);
}

void TestQuery::storedProcedure()
{
    Query ins(*m_conn, "insert into PARTS (UN, PRICE) values ('X1', 10.25)");
    ins.execute();
    StoredProc sp(*m_conn, "ADD_PRICE");
    // Input names come from the procedure's declaration, in declared order.
    QCOMPARE(sp.inputNames(), QStringList({"UN", "DELTA"}));
    sp.param("UN").setAsString("X1");
    sp.param("DELTA").setAsMoney(Money::parse("0.0001"));
    sp.execute();
    // Each execute adds 0.0001 to 10.25 and returns the price now stored.
    QCOMPARE(sp.field("NEW_PRICE").asMoney().toString(), QStringLiteral("10.2501"));
    sp.execute();
    QCOMPARE(sp.field("NEW_PRICE").asMoney().toString(), QStringLiteral("10.2502"));
    // Runs in the caller's transaction: a rollback undoes both calls.
    m_conn->rollback();
    Query r(*m_conn, "select PRICE from PARTS");
    r.open();
    // The rollback also undoes the insert of X1, so PARTS is empty.
    QVERIFY(r.isEmpty());

    StoredProc none(*m_conn, "NO_INPUTS");
    none.execute();
    QCOMPARE(none.field("ANSWER").asInteger(), 42);
    // Constructing a StoredProc for an unknown name does not throw; execute does.
    StoredProc missing(*m_conn, "NOT_THERE");
    QVERIFY_THROWS_EXCEPTION(DbError, missing.execute());
}

void TestQuery::refreshKeepsPosition()
{
    for (int i = 1; i <= 3; ++i)
        insertAmount(i, QVariant::fromValue(Money(i)));
    Query q(*m_conn, "select ID, BIG from AMOUNTS order by ID");
    // Key fields let refresh find the current row again by ID.
    q.setKeyFields({"ID"});
    q.open();
    q.setRecNo(1);
    Query upd(*m_conn, "update AMOUNTS set BIG = 99 where ID = 2");
    upd.execute();
    // ID 0 sorts first, so after refresh ID 2 sits at row 2. The refresh returns to it by key, not
    // by its old row number.
    insertAmount(0, QVariant());
    q.refresh();
    QCOMPARE(q.recordCount(), 4);
    QCOMPARE(q.field("ID").asInteger(), 2);
    QCOMPARE(q.field("BIG").asMoney(), Money(99));
}

void TestQuery::refreshRecordReadsTheCurrentRowAlone()
{
    Query(*m_conn, "insert into PARTS (UN, DESCRIPTION, PRICE) values ('A', 'anchor', 5)").execute();
    Query(*m_conn, "insert into PARTS (UN, DESCRIPTION, PRICE) values ('B', 'bolt', 6)").execute();
    Query(*m_conn, "insert into PARTS (UN, DESCRIPTION, PRICE) values ('C', 'cleat', 1)").execute();
    // Parameters, an order and a calculated field, as the master-data lists have them.
    Query q(*m_conn, "select UN, DESCRIPTION, PRICE from PARTS where PRICE >= :LEAST order by DESCRIPTION desc");
    // With PRICE >= 2 and DESCRIPTION descending, the list holds bolt (B) and then anchor (A); C,
    // priced 1, is left out.
    q.param("LEAST").setAsInteger(2);
    q.addCalculatedField("DOUBLED", FieldType::Money);
    q.onCalcFields = [](Query& self) { self.field("DOUBLED").setAsMoney(self.field("PRICE").asMoney() * Money(2)); };
    q.setKeyFields({"PARTS.UN"});
    q.open();
    QVERIFY(q.locate("UN", {"A"}));
    const int row = q.recNo();
    // Stored since the list was read: this row, another row and a row the list did not select.
    Query(*m_conn, "update PARTS set DESCRIPTION = 'anchor bolt', PRICE = 7 where UN = 'A'").execute();
    Query(*m_conn, "update PARTS set PRICE = 60 where UN = 'B'").execute();
    // C now passes the condition, but only a full reread would add it.
    Query(*m_conn, "update PARTS set PRICE = 10 where UN = 'C'").execute();
    QSignalSpy changed(&q, &Query::rowChanged);
    QSignalSpy reset(&q, &Query::rowsReset);
    QSignalSpy moved(&q, &Query::currentRowChanged);

    // refreshRecord rereads only A's row: the new description and price, and DOUBLED recalculated
    // as 7 × 2 = 14. It emits one rowChanged for that row and no reset, and the current row stays
    // put.
    QVERIFY(q.refreshRecord());
    QCOMPARE(q.recNo(), row);
    QCOMPARE(q.field("DESCRIPTION").asString(), QStringLiteral("anchor bolt"));
    QCOMPARE(q.field("PRICE").asMoney(), Money(7));
    QCOMPARE(q.field("DOUBLED").asMoney(), Money(14));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toInt(), row);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(moved.size(), 0);
    // Nothing else was read again.
    QCOMPARE(q.recordCount(), 2);
    // B's stored price is now 60, but the list keeps the 6 it read.
    QVERIFY(q.locate("UN", {"B"}));
    QCOMPARE(q.field("PRICE").asMoney(), Money(6));
    // The row read again is a row as read: editing it compares with what was read now.
    QVERIFY(q.locate("UN", {"A"}));
    q.edit();
    // oldValue is the reread 7, not the 5 first read.
    QCOMPARE(q.field("PRICE").oldValue().value<Money>(), Money(7));
    q.cancel();
}

void TestQuery::refreshRecordOfARowNoLongerSelected()
{
    Query(*m_conn, "insert into PARTS (UN, DESCRIPTION, PRICE) values ('A', 'anchor', 5)").execute();
    Query q(*m_conn, "select UN, DESCRIPTION, PRICE from PARTS where PRICE >= :LEAST");
    q.param("LEAST").setAsInteger(2);
    q.setKeyFields({"UN"});
    q.open();
    // A's new price 1 fails PRICE >= 2, so the reread finds no row. refreshRecord returns false
    // and leaves the row and the count as they were.
    Query(*m_conn, "update PARTS set DESCRIPTION = 'cheap', PRICE = 1 where UN = 'A'").execute();
    QVERIFY(!q.refreshRecord());
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field("DESCRIPTION").asString(), QStringLiteral("anchor"));
}

void TestQuery::refreshRecordRefused_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("no key fields") << "no keys";
    QTest::newRow("being edited") << "editing";
    QTest::newRow("a change pending") << "pending";
}

void TestQuery::refreshRecordRefused()
{
    // One of three states in which refreshRecord must throw: no key fields to find the row by, an
    // edit in progress, or a posted change still held by cached updates.
    QFETCH(QString, state);
    Query(*m_conn, "insert into PARTS (UN, DESCRIPTION, PRICE) values ('A', 'anchor', 5)").execute();
    Query q(*m_conn, "select UN, DESCRIPTION, PRICE from PARTS");
    q.setCachedUpdates(true);
    if (state != "no keys")
        q.setKeyFields({"UN"});
    q.open();
    if (state != "no keys") {
        q.edit();
        q.field("DESCRIPTION").setAsString("typed");
        if (state == "pending")
            q.post();
    }
    Query(*m_conn, "update PARTS set DESCRIPTION = 'stored' where UN = 'A'").execute();
    QVERIFY_THROWS_EXCEPTION(DbError, q.refreshRecord());
    // Nothing was read over the row, nor over what the user typed.
    QCOMPARE(q.field("DESCRIPTION").asString(), state == "no keys" ? QStringLiteral("anchor") : QStringLiteral("typed"));
}

void TestQuery::settingSqlAgainReadsAgain()
{
    const QString sql = "select count(*) from PARTS";
    Query q(*m_conn, sql);
    q.open();
    QCOMPARE(q.field(0).asInteger(), 0);
    Query(*m_conn, "insert into PARTS (UN) values ('N1')").execute();
    // Setting the same SQL text again still makes open read anew, so the new row is counted.
    q.setSql(sql);
    q.open();
    QCOMPARE(q.field(0).asInteger(), 1);
}

void TestQuery::parameterTestedForNull()
{
    Query(*m_conn, "insert into PARTS (UN, DESCRIPTION) values ('A1', 'Lamp')").execute();
    Query(*m_conn, "insert into PARTS (UN, DESCRIPTION) values ('A2', 'Fuse')").execute();
    // D is not set before the first open, so it binds as null, and the first branch passes every
    // row.
    Query q(*m_conn, "select UN from PARTS where (:D is null or DESCRIPTION = :D) order by UN");
    q.open();
    QCOMPARE(q.recordCount(), 2);
    q.close();
    q.param("D").setAsString("Fuse");
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field("UN").asString(), QStringLiteral("A2"));
}

void TestQuery::editingEventsAndCancel()
{
    Query(*m_conn, "insert into PARTS (UN, DESCRIPTION) values ('KEEP', 'Kept')").execute();
    Query(*m_conn, "insert into PARTS (UN, DESCRIPTION) values ('X', 'Other')").execute();
    Query q(*m_conn, "select UN, DESCRIPTION, PRICE from PARTS order by UN");
    q.setCachedUpdates(true);
    QStringList log;
    // Handlers record their order in log; onNewRecord also sets a default PRICE.
    q.beforeInsert = [&](Query&) { log << "beforeInsert"; };
    q.onNewRecord = [&](Query& self) {
        log << "newRecord";
        self.field("PRICE").setAsMoney(Money(1));
    };
    q.afterInsert = [&](Query&) { log << "afterInsert"; };
    q.beforePost = [&](Query& self) { log << "beforePost:" + self.field("UN").asString(); };
    q.afterPost = [&](Query&) { log << "afterPost"; };
    q.afterCancel = [&](Query&) { log << "afterCancel"; };
    // Throwing Abort from beforeDelete refuses deleting the KEEP row.
    q.beforeDelete = [&](Query& self) {
        if (self.field("UN").asString() == "KEEP")
            throw Abort();
    };
    // Logs each state change as the state's number.
    q.onStateChange = [&](Query& self) { log << QString("state%1").arg(int(self.state())); };
    q.open();
    log.clear();

    // append adds the row at once, so the count is 3 while inserting; cancel takes it away.
    q.append();
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(q.field("PRICE").asMoney(), Money(1));
    q.field("UN").setAsString("NEW");
    q.cancel();
    QCOMPARE(q.recordCount(), 2);
    // The state changes after beforeInsert and before onNewRecord, and on cancel it changes back
    // before afterCancel.
    QCOMPARE(log, QStringList({"beforeInsert", "state3", "newRecord", "afterInsert", "state1", "afterCancel"}));

    log.clear();
    q.first();
    q.edit();
    q.field("DESCRIPTION").setAsString("Changed");
    q.cancel();
    QCOMPARE(q.field("DESCRIPTION").asString(), QStringLiteral("Kept"));
    // A cancelled edit restores the field and leaves nothing pending.
    QVERIFY(!q.updatesPending());

    // Moving posts a pending edit.
    q.edit();
    // Moving away from a row in edit posts it. So beforePost, the state change and afterPost are
    // the last three log entries, and the change waits in the cached updates.
    q.field("DESCRIPTION").setAsString("Moved");
    q.next();
    QVERIFY(q.updatesPending());
    q.first();
    QCOMPARE(q.field("DESCRIPTION").asString(), QStringLiteral("Moved"));
    QCOMPARE(log.mid(log.size() - 3), QStringList({"beforePost:KEEP", "state1", "afterPost"}));

    // A delete refused by its handler leaves the row.
    QVERIFY_THROWS_EXCEPTION(Abort, q.deleteRecord());
    QCOMPARE(q.recordCount(), 2);
    // Changing a field outside edit mode is an error.
    QVERIFY_THROWS_EXCEPTION(DbError, q.field("DESCRIPTION").setAsString("no"));
}

void TestQuery::fieldLengthRefusedOrCut()
{
    Query(*m_conn, "insert into PARTS (UN) values ('L1')").execute();
    Query q(*m_conn, "select UN, DESCRIPTION from PARTS");
    q.setCachedUpdates(true);
    q.open();
    q.edit();
    // 41 non-ASCII characters against DESCRIPTION's 40.
    const QString longText = QString::fromUtf8("ü").repeated(41);
    try {
        q.field("DESCRIPTION").setAsString(longText);
        QFAIL("no error");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QStringLiteral("Field DESCRIPTION: the text is longer than its column (at most 40 characters)."));
    }
    // Typed into a box the user knows by a name, it is refused in that name.
    try {
        // setEditText takes the name the user sees and words the refusal with it.
        q.field("DESCRIPTION").setEditText(longText, QStringLiteral("Description"));
        QFAIL("no error");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QStringLiteral("The Description can be at most 40 characters."));
    }
    // With cut-to-size on, the same text is cut to its first 40 characters instead of refused; the
    // setting is turned off again afterwards.
    q.field("DESCRIPTION").setCutToSize(true);
    q.field("DESCRIPTION").setAsString(longText);
    QCOMPARE(q.field("DESCRIPTION").asString(), longText.left(40));
    q.field("DESCRIPTION").setCutToSize(false);
}

void TestQuery::cancelUpdatesRestoresRows()
{
    for (const char* un : {"C1", "C2", "C3"})
        Query(*m_conn, QString("insert into PARTS (UN, PRICE) values ('%1', 5)").arg(un)).execute();
    Query q(*m_conn, "select UN, PRICE from PARTS order by UN");
    // Under cached updates the edit, delete and append below stay on the client.
    q.setCachedUpdates(true);
    q.open();
    q.edit();
    q.field("PRICE").setAsInteger(6);
    q.post();
    q.next();
    q.deleteRecord();
    q.append();
    q.field("UN").setAsString("C4");
    q.post();
    // C1 edited, C2 deleted and C4 appended: still three rows.
    QCOMPARE(q.recordCount(), 3);
    // cancelUpdates drops all three changes: C1's price goes back to 5, C2 returns and C4 is gone.
    q.cancelUpdates();
    QVERIFY(!q.updatesPending());
    QStringList rows;
    // toString(0) shows Money without decimals, so 5 reads as "5".
    for (q.first(); !q.eof(); q.next())
        rows << q.field("UN").asString() + "=" + q.field("PRICE").asMoney().toString(0);
    QCOMPARE(rows, QStringList({"C1=5", "C2=5", "C3=5"}));
}

// Values taken as stored (a row's place that others moved) count as read whenever they are taken:
// never a change to write, and what a cancelled change returns to.
void TestQuery::storedValuesAreNoChange_data()
{
    QTest::addColumn<QString>("taken");
    QTest::newRow("before the edit") << "browse";
    QTest::newRow("while editing") << "edit";
    QTest::newRow("with a change pending") << "pending";
}

void TestQuery::storedValuesAreNoChange()
{
    QFETCH(QString, taken);
    Query(*m_conn, "insert into PARTS (UN, DESCRIPTION, PRICE) values ('S1', 'Read', 5)").execute();
    Query q(*m_conn, "select UN, DESCRIPTION, PRICE from PARTS");
    q.setCachedUpdates(true);
    q.open();
    // takeStoredValues sets PRICE to 7 as both the current and the old value, so it is no change
    // to write.
    const auto take = [&] { q.takeStoredValues({{"PRICE", QVariant::fromValue(Money(7))}}); };
    if (taken == "browse")
        take();
    q.edit();
    if (taken == "edit")
        take();
    // Posting with only the stored value taken leaves nothing pending.
    q.post();
    QVERIFY(!q.updatesPending());
    q.edit();
    q.field("DESCRIPTION").setAsString("Changed");
    q.post();
    // Here the value is taken while a real change is pending; it must neither join that change nor
    // undo it.
    if (taken == "pending")
        take();
    QVERIFY(q.updatesPending());
    // Whenever it was taken, PRICE reads 7 and its old value is 7 too, while DESCRIPTION's old
    // value is still what was read.
    QCOMPARE(q.field("PRICE").asMoney(), Money(7));
    QCOMPARE(q.field("PRICE").oldValue().value<Money>(), Money(7));
    QCOMPARE(q.field("DESCRIPTION").oldValue().toString(), QStringLiteral("Read"));
    // cancelUpdates returns DESCRIPTION to "Read" but keeps PRICE at the stored 7.
    q.cancelUpdates();
    QCOMPARE(q.field("DESCRIPTION").asString(), QStringLiteral("Read"));
    QCOMPARE(q.field("PRICE").asMoney(), Money(7));
    // A new row has nothing stored.
    q.append();
    // Taking stored values on a new, unposted row throws.
    QVERIFY_THROWS_EXCEPTION(DbError, take());
}

// Runs the tests without a GUI application object. The moc include supplies the Q_OBJECT code for
// a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestQuery)
#include "test_query.moc"
