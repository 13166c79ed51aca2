// Automatic estimate numbering against a real estimating database: free and taken numbers, the
// counter moving forward, the manual-entry limit, and two attachments drawing at the same time.
#include "shared/EstimateNumbering.h"

#include "EstimateTestSupport.h"
#include "data/DbError.h"
#include "platform/Errors.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <set>
#include <thread>

using namespace EstimateTests;

// Each test starts from cleanDatabase(), which empties HEADER and rewinds the numbering to E and
// 1. Tests therefore do not depend on each other's order, even though they share one database.
class TestNumbering : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterFixture::initTests();
        m_db = std::make_unique<TestDatabase>();
    }

    void nextNumber_data();
    void nextNumber();
    void tooLongNumberLeavesCounter();
    void estimatorRoleCanDraw();
    void waitingDrawRetriesAfterConflict();
    void concurrentDrawsNeverRepeat();

private:
    // The database the tests share, without estimates and with the seeded numbering (E1 next).
    const TestDatabase& cleanDatabase()
    {
        // Estimates are removed first so that no number from an earlier test counts as taken.
        // setNumbering then puts the prefix back to E and the next number back to 1.
        runSql(m_db->params(), {QStringLiteral("delete from HEADER")});
        setNumbering(m_db->params(), QStringLiteral("E"), 1);
        return *m_db;
    }

    // Made once in initTestCase. Every test reaches it only through params(), which it passes to
    // the helpers and to each new Connection.
    std::unique_ptr<TestDatabase> m_db;
};

void TestNumbering::nextNumber_data()
{
    // Each row seeds the prefix and the counter, inserts the taken numbers, and states the number
    // offered and where the counter must stand after the draw.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<qint64>("next");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");   // empty: all taken, the user is to type one
    QTest::addColumn<qint64>("counterAfter");

    QTest::newRow("free") << "E" << qint64(41) << QStringList() << "E41" << qint64(42);
    // With E41 to E43 taken, the draw walks past them to E44 and leaves the counter one beyond, at
    // 45.
    QTest::newRow("taken numbers skipped") << "E" << qint64(41) << numbers("E", 41, 43) << "E44" << qint64(45);
    // Numbers are tried from the counter upward and the first free one wins. E42 is offered and
    // the counter moves to 43; the taken E43 is never reached.
    QTest::newRow("a gap after the offered number") << "E" << qint64(41) << QStringList{"E41", "E43"} << "E42"
                                                    << qint64(43);
    QTest::newRow("empty prefix") << "" << qint64(7) << QStringList() << "7" << qint64(8);
    // The prefix is upper-cased before the number is joined to it, giving AB5 rather than ab5.
    QTest::newRow("lower-case prefix") << "ab" << qint64(5) << QStringList() << "AB5" << qint64(6);
    QTest::newRow("ninety-nine taken") << "E" << qint64(1) << numbers("E", 1, 99) << "E100" << qint64(101);
    // The draw tries one hundred numbers at most. With E1 to E99 taken, the hundredth try, E100,
    // is free. With E1 to E100 taken it returns nothing, yet still moves the counter to 101, past
    // every number it tried.
    QTest::newRow("a hundred taken") << "E" << qint64(1) << numbers("E", 1, 100) << "" << qint64(101);
    // ABC and seven digits make exactly ten characters, the longest number allowed; eleven is
    // covered by tooLongNumberLeavesCounter.
    QTest::newRow("ten characters fit") << "ABC" << qint64(1234567) << QStringList() << "ABC1234567"
                                        << qint64(1234568);
}

void TestNumbering::nextNumber()
{
    QFETCH(QString, prefix);
    QFETCH(qint64, next);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    QFETCH(qint64, counterAfter);

    const TestDatabase& db = cleanDatabase();
    // Overwrites the E and 1 that cleanDatabase() set, with this row's prefix and counter.
    setNumbering(db.params(), prefix, next);
    addHeaders(db.params(), taken);

    Connection connection(db.params());
    connection.connect();
    const std::optional<QString> number = NextEstimateNumber(connection);
    QCOMPARE(number.value_or(QString()), expected);
    // NextEstimateNumber ends its own transaction on this connection, whether or not it found a
    // free number.
    QVERIFY(!connection.inTransaction());
    // Committed: another attachment sees the counter moved past every number drawn.
    QCOMPARE(nextEstimateNo(db.params()), counterAfter);
}

void TestNumbering::tooLongNumberLeavesCounter()
{
    const TestDatabase& db = cleanDatabase();
    // ABC followed by the eight digits of 12345678 makes eleven characters, one over the limit.
    setNumbering(db.params(), QStringLiteral("ABC"), 12345678);
    Connection connection(db.params());
    connection.connect();
    try {
        NextEstimateNumber(connection);
        QFAIL("an eleven-character number was handed out");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), QStringLiteral("Estimate number ABC12345678 is longer than 10 characters. "
                                             "Shorten the prefix on the Defaults page."));
    }
    // The refused draw must not move the counter, so once the prefix is shortened the same number
    // is drawn again instead of being skipped.
    QCOMPARE(nextEstimateNo(db.params()), qint64(12345678));
}

void TestNumbering::estimatorRoleCanDraw()
{
    const TestDatabase& db = cleanDatabase();
    // A connection as the estimator user on the same database, checking that this role may read
    // and move the counter.
    const ConnectionParams alice = estimatorUser(db.params());
    Connection connection(alice);
    connection.connect();
    QCOMPARE(NextEstimateNumber(connection).value_or(QString()), QStringLiteral("E1"));
    QCOMPARE(nextEstimateNo(db.params()), qint64(2));
}

// One attachment holds the counter changed but not committed; another draws meanwhile and waits.
// When the first commits, the waiting update meets the change (Firebird 3 does not restart it) and
// must draw again, getting the number after the first one's.
void TestNumbering::waitingDrawRetriesAfterConflict()
{
    const TestDatabase& db = cleanDatabase();
    Connection holder(db.params());
    holder.connect();
    // The holder changes the counter row and keeps its transaction open, so any other update of
    // that row has to wait for it.
    holder.executeImmediate(QStringLiteral("update DEFAULTS set NEXTESTIMATENO = NEXTESTIMATENO + 1"));

    std::optional<QString> drawn;
    QString failure;
    // The draw runs on its own thread because it blocks until the holder commits. Its error is
    // carried out in failure so that it is checked on the test thread.
    std::thread drawer([&] {
        try {
            Connection waiting(db.params());
            waiting.connect();
            drawn = NextEstimateNumber(waiting);
            waiting.disconnect();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    });

    // Wait until the drawer's update is really waiting for the holder's row.
    Connection monitor(db.params());
    monitor.connect();
    bool waiting = false;
    // Polls up to 3000 times with 10 ms between tries, about thirty seconds, before giving up.
    for (int i = 0; i < 3000 && !waiting; ++i) {
        // The monitor's own select also contains the phrase, so statements of the current
        // attachment are left out. CONTAINING matches regardless of case.
        Query q(monitor, QStringLiteral("select count(*) from MON$STATEMENTS s "
                                        "where s.MON$STATE = 1 and s.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                        "and s.MON$SQL_TEXT containing 'NextEstimateNo + 1'"));
        q.open();
        waiting = q.field(0).asInteger() > 0;
        q.close();
        // Firebird keeps one snapshot of the MON$ tables per transaction, so committing lets the
        // next pass see fresh state.
        monitor.commit();
        if (!waiting)
            QThread::msleep(10);
    }
    // The holder commits even when no wait was seen, so the drawer is released and the join cannot
    // hang.
    holder.commit();
    drawer.join();

    QVERIFY2(waiting, "the second draw never waited for the first");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The holder moved the counter from 1 to 2. The retried draw therefore gets E2 and moves the
    // counter to 3.
    QCOMPARE(drawn.value_or(QString()), QStringLiteral("E2"));
    QCOMPARE(nextEstimateNo(db.params()), qint64(3));
}

// Two attachments drawing as fast as they can: every number is handed out once, none is lost.
void TestNumbering::concurrentDrawsNeverRepeat()
{
    const TestDatabase& db = cleanDatabase();
    constexpr int perDrawer = 25;
    QStringList results[2];
    QString failures[2];
    // A spin barrier: each thread counts itself in once connected, and neither draws until both
    // are in, so the 25 draws of each overlap.
    std::atomic<int> ready{0};
    const auto draw = [&](int which) {
        try {
            Connection connection(db.params());
            connection.connect();
            ++ready;
            while (ready < 2) {
            }
            for (int i = 0; i < perDrawer; ++i)
                results[which] << NextEstimateNumber(connection).value_or(QString());
            connection.disconnect();
        } catch (const std::exception& e) {
            failures[which] = QString::fromUtf8(e.what());
            // A thread that fails still counts itself in, so the other is not left spinning
            // forever.
            ++ready;
        }
    };
    std::thread first(draw, 0);
    std::thread second(draw, 1);
    first.join();
    second.join();

    QVERIFY2(failures[0].isEmpty(), qPrintable(failures[0]));
    QVERIFY2(failures[1].isEmpty(), qPrintable(failures[1]));
    // The set drops duplicates, so 50 distinct entries means no number was handed out twice. An
    // empty string from a failed draw would be an entry outside the expected list.
    std::set<QString> all(results[0].cbegin(), results[0].cend());
    all.insert(results[1].cbegin(), results[1].cend());
    const QStringList expected = numbers(QStringLiteral("E"), 1, 2 * perDrawer);
    QCOMPARE(QStringList(all.cbegin(), all.cend()).size(), expected.size());
    for (const QString& n : expected)
        QVERIFY2(all.count(n) == 1, qPrintable(n));
    // Fifty numbers drawn starting from 1 leave the counter at 51.
    QCOMPARE(nextEstimateNo(db.params()), qint64(2 * perDrawer + 1));
}

QTEST_GUILESS_MAIN(TestNumbering)
#include "test_numbering.moc"
