// New part numbers on a real database: SPGET_NEXT_PART_UN proposes distinct numbers from the floor
// DEFAULTS.UN on, for every role that adds parts; NextFreePartNumber skips the keys the catalogue
// holds, raises the floor only after a skip, and gives up past SP100000.
#include "shared/NextFreePartNumber.h"

#include "TestDatabase.h"
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "data/StoredProc.h"

#include <QTest>
#include <memory>

namespace {

void exec(Connection& db, const QString& sql)
{
    Query q(db, sql);
    q.execute();
}

int defaultsUn(Connection& db)
{
    Query q(db, QStringLiteral("SELECT UN FROM DEFAULTS"));
    q.open();
    return int(q.field(0).asInteger());
}

int proposed(Connection& db)
{
    StoredProc proc(db, QStringLiteral("SPGET_NEXT_PART_UN"));
    proc.execute();
    return int(proc.field(QStringLiteral("UN")).asInteger());
}

}

class TestNextFreePartNumber : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void freeNumber_data();
    void freeNumber();
    void runsInTheCallersTransaction();
    void proposalsStartAtTheFloorAndNeverRepeat();
    void estimatorDrawsNumbers();

private:
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_conn;
};

void TestNextFreePartNumber::initTestCase()
{
    m_database = std::make_unique<TestDatabase>();
    m_conn = std::make_unique<Connection>(m_database->params());
    m_conn->connect();
}

void TestNextFreePartNumber::cleanup()
{
    if (m_conn->inTransaction())
        m_conn->rollback();
}

void TestNextFreePartNumber::freeNumber_data()
{
    QTest::addColumn<QList<int>>("taken");     // SP keys the catalogue holds
    QTest::addColumn<int>("candidate");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("floor");            // DEFAULTS.UN afterwards; it starts at 7
    QTest::newRow("free candidate writes nothing") << QList<int>{56, 58} << 57 << 57 << 7;
    QTest::newRow("two taken: the next, floor above it") << QList<int>{57, 58} << 57 << 59 << 60;
    QTest::newRow("one taken") << QList<int>{120} << 120 << 121 << 122;
    QTest::newRow("SP100000 is still answered") << QList<int>{99999} << 99999 << 100000 << 100001;
    QTest::newRow("all taken through SP100000") << QList<int>{99998, 99999, 100000} << 99998 << 1 << 7;
    QTest::newRow("free candidate above the limit kept") << QList<int>{100004} << 100005 << 100005 << 7;
    QTest::newRow("taken candidate above the limit") << QList<int>{100005} << 100005 << 1 << 7;
}

void TestNextFreePartNumber::freeNumber()
{
    QFETCH(QList<int>, taken);
    QFETCH(int, candidate);
    QFETCH(int, answer);
    QFETCH(int, floor);
    exec(*m_conn, QStringLiteral("UPDATE DEFAULTS SET UN = 7"));
    for (int n : taken)
        exec(*m_conn, QStringLiteral("INSERT INTO PART (UN, DESCRIPTION) VALUES ('SP%1', 'taken')").arg(n));
    QCOMPARE(NextFreePartNumber(*m_conn, candidate), answer);
    QCOMPARE(defaultsUn(*m_conn), floor);
}

void TestNextFreePartNumber::runsInTheCallersTransaction()
{
    exec(*m_conn, QStringLiteral("UPDATE DEFAULTS SET UN = 7"));
    exec(*m_conn, QStringLiteral("INSERT INTO PART (UN) VALUES ('SP30')"));
    m_conn->commit();
    QCOMPARE(NextFreePartNumber(*m_conn, 30), 31);
    QVERIFY(m_conn->inTransaction());
    m_conn->rollback();
    QCOMPARE(defaultsUn(*m_conn), 7);
    exec(*m_conn, QStringLiteral("DELETE FROM PART WHERE UN = 'SP30'"));
    m_conn->commit();
}

void TestNextFreePartNumber::proposalsStartAtTheFloorAndNeverRepeat()
{
    exec(*m_conn, QStringLiteral("UPDATE DEFAULTS SET UN = 4711"));
    m_conn->commit();
    QCOMPARE(proposed(*m_conn), 4711);
    QCOMPARE(proposed(*m_conn), 4712);
    // A floor raised past the sequence (after a skip) is where the next proposal starts.
    exec(*m_conn, QStringLiteral("UPDATE DEFAULTS SET UN = 5000"));
    m_conn->commit();
    QCOMPARE(proposed(*m_conn), 5000);
    // Rolled back, the number is not drawn again; a floor below the sequence is passed over.
    m_conn->rollback();
    exec(*m_conn, QStringLiteral("UPDATE DEFAULTS SET UN = 10"));
    m_conn->commit();
    QCOMPARE(proposed(*m_conn), 5001);
    // A second user, while the first has not committed, neither waits nor draws the same number.
    Connection other(m_database->params());
    other.connect();
    QCOMPARE(proposed(other), 5002);
    QCOMPARE(proposed(*m_conn), 5003);
    QCOMPARE(proposed(other), 5004);
    other.rollback();
}

void TestNextFreePartNumber::estimatorDrawsNumbers()
{
    const QString user = QStringLiteral("PART_NUMBERER");
    m_conn->executeImmediate(QStringLiteral("GRANT ESTIMATOR TO %1").arg(user));
    exec(*m_conn, QStringLiteral("UPDATE DEFAULTS SET UN = 9000"));
    exec(*m_conn, QStringLiteral("INSERT INTO PART (UN) VALUES ('SP9000')"));
    m_conn->commit();
    Connection estimator(m_database->params(user, QStringLiteral("ESTIMATOR")));
    estimator.connect();
    const int first = proposed(estimator);
    QVERIFY(first >= 9000);
    QCOMPARE(NextFreePartNumber(estimator, 9000), 9001);
    estimator.commit();
    QCOMPARE(defaultsUn(*m_conn), 9002);
    QCOMPARE(proposed(estimator), std::max(first + 1, 9002));
    estimator.rollback();
}

QTEST_GUILESS_MAIN(TestNextFreePartNumber)
#include "test_next_free_part_number.moc"
