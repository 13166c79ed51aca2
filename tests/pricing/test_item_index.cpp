// Item positions: the next INDEXID to append, moving items up for an insert at the cursor (room for
// one line, or for all the lines of an insert at once), and new group numbers, including several
// calls in one transaction before any row is written (the way the editor inserts an assembly).
#include "PricingFixture.h"

#include "data/Query.h"
#include "data/StoredProc.h"

#include <QtTest>

using namespace Pricing;

class TestItemIndex : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void emptyEstimateStartsAtOne();
    void appendFollowsTheLastItemOfTheEstimate();
    void callsInOneTransactionNeverRepeat();
    void insertAtCursor_data();
    void insertAtCursor();
    void assemblyInsertedAtCursor();
    void roomForSeveralLines_data();
    void roomForSeveralLines();
    void roomMovesEachLaterLineOnce();
    void groupIds();

private:
    int nextIndex(const QString& estimate);
    int nextGroup(const QString& estimate);
    // SPINC_ITEM_INDEXID; without `lines` the procedure is called with its two inputs of old.
    void moveUp(const QString& estimate, int cursor, int lines = 0);
    // "section:index:description" of every item of the estimate in INDEXID order.
    QStringList order(const QString& estimate);
    void addLine(Estimate& estimate, int section, int indexId, const QString& description, int group = 0,
                 int subsection = 0);
    QString newEstimate(int sections);

    std::unique_ptr<Pricing::Workbench> m_bench;
    Connection* m_conn = nullptr;
};

void TestItemIndex::initTestCase()
{
    m_bench = Pricing::openWorkbench(QStringLiteral("X"));
    m_conn = &m_bench->connection();
}

void TestItemIndex::cleanup()
{
    m_bench->rollbackPending();
}

QString TestItemIndex::newEstimate(int sections)
{
    Estimate estimate(*m_conn, m_bench->nextNumber());
    estimate.create(Settings());
    for (int s = 1; s <= sections; ++s)
        estimate.addSection(s, 1);
    m_conn->commit();
    return estimate.number();
}

int TestItemIndex::nextIndex(const QString& estimate)
{
    StoredProc proc(*m_conn, "SPGET_NEXT_ITEMINDEXID");
    proc.param("ESTIMATE").setAsString(estimate);
    proc.execute();
    return int(proc.field("ID").asInteger());
}

int TestItemIndex::nextGroup(const QString& estimate)
{
    StoredProc proc(*m_conn, "GET_NEXT_ITEM_GROUPID");
    proc.param("ESTIMATE").setAsString(estimate);
    proc.execute();
    return int(proc.field("NEW_GROUPID").asInteger());
}

void TestItemIndex::moveUp(const QString& estimate, int cursor, int lines)
{
    StoredProc proc(*m_conn, "SPINC_ITEM_INDEXID");
    proc.param("ESTIMATE").setAsString(estimate);
    proc.param("CURSORID").setAsInteger(cursor);
    if (lines > 0)
        proc.param("LINES").setAsInteger(lines);
    proc.execute();
}

void TestItemIndex::addLine(Estimate& estimate, int section, int indexId, const QString& description, int group,
                            int subsection)
{
    Query q(*m_conn, "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, DESCRIPTION, GROUPID, QTY, "
                     "ACTUALCOST) VALUES (:E, :S, :SS, :I, :D, :G, 1, 2)");
    q.param("E").setAsString(estimate.number());
    q.param("S").setAsInteger(section);
    q.param("SS").setAsInteger(subsection);
    q.param("I").setAsInteger(indexId);
    q.param("D").setAsString(description);
    q.param("G").setAsInteger(group);
    q.execute();
}

QStringList TestItemIndex::order(const QString& estimate)
{
    Query q(*m_conn, "SELECT SECTIONNO, INDEXID, DESCRIPTION, TOTALCOST FROM ITEM WHERE ESTIMATE = :E "
                     "ORDER BY INDEXID, SECTIONNO");
    q.param("E").setAsString(estimate);
    q.open();
    QStringList lines;
    for (; !q.eof(); q.next()) {
        // Moving a line keeps its values: a changed one shows up as a "!".
        const QString kept = q.field("TOTALCOST").asMoney() == Money(2) ? QString() : QStringLiteral("!");
        lines << QStringLiteral("%1:%2:%3%4").arg(q.field("SECTIONNO").asString(), q.field("INDEXID").asString(),
                                                   q.field("DESCRIPTION").asString(), kept);
    }
    return lines;
}

void TestItemIndex::emptyEstimateStartsAtOne()
{
    const QString e = newEstimate(1);
    QCOMPARE(nextIndex(e), 1);
    QCOMPARE(nextGroup(e), 1);
}

void TestItemIndex::appendFollowsTheLastItemOfTheEstimate()
{
    const QString e = newEstimate(2);
    Estimate estimate(*m_conn, e);
    addLine(estimate, 2, 7, "b");
    addLine(estimate, 1, 3, "a");
    m_conn->commit();
    QCOMPARE(nextIndex(e), 8);   // INDEXID orders the lines of the whole estimate, not of a section
    m_conn->rollback();
    QCOMPARE(nextIndex(newEstimate(1)), 1);   // other estimates do not count
}

void TestItemIndex::callsInOneTransactionNeverRepeat()
{
    const QString e = newEstimate(1);
    Estimate estimate(*m_conn, e);
    QList<int> given;
    for (int line = 0; line < 3; ++line)
        given << nextIndex(e);   // rows still in the editor's cache: none written yet
    QCOMPARE(given, (QList<int>{1, 2, 3}));
    for (int i = 0; i < given.size(); ++i)
        addLine(estimate, 1, given[i], QString::number(i));
    QCOMPARE(nextIndex(e), 4);
    m_conn->commit();
    QCOMPARE(nextIndex(e), 4);   // a new transaction starts from the items again
    m_conn->rollback();
}

void TestItemIndex::insertAtCursor_data()
{
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first") << 1
                           << QStringList{"1:1:new", "1:2:a", "1:4:b", "2:5:c", "1:6:d"};
    QTest::newRow("middle") << 3 << QStringList{"1:1:a", "1:3:new", "1:4:b", "2:5:c", "1:6:d"};
    QTest::newRow("last") << 5 << QStringList{"1:1:a", "1:3:b", "2:4:c", "1:5:new", "1:6:d"};
}

void TestItemIndex::insertAtCursor()
{
    QFETCH(int, cursor);
    QFETCH(QStringList, expected);
    // Lines a, b, c, d at 1, 3, 4, 5 (a gap at 2; c in another section).
    const QString e = newEstimate(2);
    Estimate estimate(*m_conn, e);
    addLine(estimate, 1, 1, "a");
    addLine(estimate, 1, 3, "b");
    addLine(estimate, 2, 4, "c");
    addLine(estimate, 1, 5, "d");
    m_conn->commit();

    nextIndex(e);   // the editor runs it before every insert at the cursor
    moveUp(e, cursor);
    addLine(estimate, 1, cursor, "new");
    m_conn->commit();
    QCOMPARE(order(e), expected);
}

void TestItemIndex::assemblyInsertedAtCursor()
{
    // Three lines of an assembly at the line with INDEXID 2, as the editor inserts them: room for
    // all three made once, then each line in its place; the old lines from 2 on follow them.
    const QString e = newEstimate(1);
    Estimate estimate(*m_conn, e);
    for (int i = 1; i <= 4; ++i)
        addLine(estimate, 1, i, QStringLiteral("old%1").arg(i));
    m_conn->commit();

    const int group = nextGroup(e);
    QCOMPARE(group, 1);
    nextIndex(e);
    moveUp(e, 2, 3);
    for (int line = 0; line < 3; ++line) {
        if (line > 0)
            nextIndex(e);
        addLine(estimate, 1, 2 + line, QStringLiteral("new%1").arg(line + 1), group);
    }
    m_conn->commit();
    QCOMPARE(order(e), (QStringList{"1:1:old1", "1:2:new1", "1:3:new2", "1:4:new3", "1:5:old2", "1:6:old3",
                                    "1:7:old4"}));
}

void TestItemIndex::roomForSeveralLines_data()
{
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QStringList>("expected");
    // Lines a..e at 1..5: section 1 in sub-sections 0 and 1 (a, d in 0; b, e in 1), c in section 2.
    QTest::newRow("first") << 1
                           << QStringList{"1:1:n1", "1:2:n2", "1:3:n3", "1:4:a", "1:5:b", "2:6:c", "1:7:d",
                                          "1:8:e"};
    QTest::newRow("middle") << 4
                            << QStringList{"1:1:a", "1:2:b", "2:3:c", "1:4:n1", "1:5:n2", "1:6:n3", "1:7:d",
                                           "1:8:e"};
    QTest::newRow("last") << 5
                          << QStringList{"1:1:a", "1:2:b", "2:3:c", "1:4:d", "1:5:n1", "1:6:n2", "1:7:n3",
                                         "1:8:e"};
}

void TestItemIndex::roomForSeveralLines()
{
    QFETCH(int, cursor);
    QFETCH(QStringList, expected);
    const QString e = newEstimate(2);
    Estimate estimate(*m_conn, e);
    estimate.addSubsection(1, 1, 1);
    addLine(estimate, 1, 1, "a");
    addLine(estimate, 1, 2, "b", 0, 1);
    addLine(estimate, 2, 3, "c");
    addLine(estimate, 1, 4, "d");
    addLine(estimate, 1, 5, "e", 0, 1);
    m_conn->commit();

    // The new lines go into the cursor line's sub-section, where a key taken twice would be refused.
    Query sub(*m_conn, "SELECT SUBSECTIONNO FROM ITEM WHERE ESTIMATE = :E AND INDEXID = :I");
    sub.param("E").setAsString(e);
    sub.param("I").setAsInteger(cursor);
    sub.open();
    const int subsection = int(sub.field("SUBSECTIONNO").asInteger());
    sub.close();
    nextIndex(e);
    moveUp(e, cursor, 3);
    for (int line = 0; line < 3; ++line)
        addLine(estimate, 1, cursor + line, QStringLiteral("n%1").arg(line + 1), 0, subsection);
    m_conn->commit();
    QCOMPARE(order(e), expected);
}

void TestItemIndex::roomMovesEachLaterLineOnce()
{
    // Room for 40 lines before the 6th of 30 lines: the 25 lines from there on move once each, by
    // one statement; none before the cursor is touched.
    const QString e = newEstimate(3);
    Estimate estimate(*m_conn, e);
    for (int i = 1; i <= 30; ++i)
        addLine(estimate, i % 3 + 1, i, QStringLiteral("l%1").arg(i));
    const qint64 before = itemUpdatesOf(*m_conn);
    moveUp(e, 6, 40);
    QCOMPARE(itemUpdatesOf(*m_conn) - before, qint64(25));
    QCOMPARE(nextIndex(e), 71);
    m_conn->rollback();
}

void TestItemIndex::groupIds()
{
    const QString e = newEstimate(1);
    Estimate estimate(*m_conn, e);
    addLine(estimate, 1, 1, "a", 4);
    addLine(estimate, 1, 2, "b", 0);
    m_conn->commit();
    QCOMPARE(nextGroup(e), 5);
    QCOMPARE(nextGroup(e), 6);   // not yet used, in the same transaction
    m_conn->rollback();
    QCOMPARE(nextGroup(e), 5);
}

QTEST_GUILESS_MAIN(TestItemIndex)
#include "test_item_index.moc"
