// SPCOPYASSEMBLY on a real database: the copy is a new assembly with every line of the old one and
// answers its ID; an unknown assembly, a missing name or a name in use is refused and creates
// nothing; both roles may copy.
#include "CatalogueSql.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/StoredProc.h"

#include <QTest>
#include <memory>

namespace {

using namespace CatalogueSql;

int assemblyId(Connection& db, const QString& name)
{
    return count(db, QStringLiteral("SELECT ID FROM ASS WHERE NAME = '%1'").arg(name));
}

// The lines of an assembly, one per part, without the assembly's ID.
QStringList lines(Connection& db, int assId)
{
    return rows(db, QStringLiteral("SELECT UN, QTY, FIT, COM, MAINT, AVAILABLE FROM ASSDETAIL WHERE ASSID = %1 ORDER BY UN").arg(assId));
}

int copy(Connection& db, const QVariant& oldId, const QVariant& newName)
{
    StoredProc proc(db, QStringLiteral("SPCOPYASSEMBLY"));
    proc.param(QStringLiteral("OLDID")).setValue(oldId);
    proc.param(QStringLiteral("NEWNAME")).setValue(newName);
    proc.execute();
    return int(proc.field(QStringLiteral("NEWID")).asInteger());
}

}

class TestCopyAssemblyProcedure : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void copiesEveryLine_data();
    void copiesEveryLine();
    void refusedCopiesCreateNothing_data();
    void refusedCopiesCreateNothing();
    void estimatorCopies();

private:
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_conn;
    int m_kit = 0;       // two lines
    int m_empty = 0;     // no lines
};

void TestCopyAssemblyProcedure::initTestCase()
{
    m_database = std::make_unique<TestDatabase>();
    m_conn = std::make_unique<Connection>(m_database->params());
    m_conn->connect();
    exec(*m_conn, QStringLiteral("INSERT INTO PART (UN, DESCRIPTION) VALUES ('P1', 'Socket')"));
    exec(*m_conn, QStringLiteral("INSERT INTO PART (UN, DESCRIPTION) VALUES ('P2', 'Cable')"));
    exec(*m_conn, QStringLiteral("INSERT INTO ASS (NAME) VALUES ('Kit 1')"));
    exec(*m_conn, QStringLiteral("INSERT INTO ASS (NAME) VALUES ('Empty')"));
    m_kit = assemblyId(*m_conn, QStringLiteral("Kit 1"));
    m_empty = assemblyId(*m_conn, QStringLiteral("Empty"));
    exec(*m_conn, QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT, AVAILABLE) "
                                 "VALUES (%1, 'P1', 2.5, 0.125, 0.01, 0.002, 1)").arg(m_kit));
    exec(*m_conn, QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT, AVAILABLE) "
                                 "VALUES (%1, 'P2', 12.3456, 1.5, 0, 0, 0)").arg(m_kit));
    m_conn->commit();
}

void TestCopyAssemblyProcedure::cleanup()
{
    if (m_conn->inTransaction())
        m_conn->rollback();
}

void TestCopyAssemblyProcedure::copiesEveryLine_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("newName");
    QTest::newRow("two lines") << "Kit 1" << "Kit 1 copy";
    QTest::newRow("no lines") << "Empty" << "Empty copy";
    QTest::newRow("empty name") << "Kit 1" << "";
    QTest::newRow("name differing in letter case") << "Kit 1" << "KIT 1";
}

void TestCopyAssemblyProcedure::copiesEveryLine()
{
    QFETCH(QString, source);
    QFETCH(QString, newName);
    const int oldId = assemblyId(*m_conn, source);
    const int newId = copy(*m_conn, oldId, newName);
    QVERIFY(newId != oldId);
    QCOMPARE(assemblyId(*m_conn, newName), newId);
    QCOMPARE(lines(*m_conn, newId), lines(*m_conn, oldId));
    QCOMPARE(lines(*m_conn, oldId).size(), source == QLatin1String("Kit 1") ? 2 : 0);
}

void TestCopyAssemblyProcedure::refusedCopiesCreateNothing_data()
{
    QTest::addColumn<QVariant>("oldId");
    QTest::addColumn<QVariant>("newName");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown assembly") << QVariant(987654) << QVariant(QStringLiteral("New")) << "does not exist";
    QTest::newRow("no assembly") << QVariant() << QVariant(QStringLiteral("New")) << "does not exist";
    QTest::newRow("name in use") << QVariant() << QVariant(QStringLiteral("Empty")) << "already exists";
    QTest::newRow("own name") << QVariant() << QVariant(QStringLiteral("Kit 1")) << "already exists";
    QTest::newRow("no name") << QVariant() << QVariant() << "needs a name";
}

void TestCopyAssemblyProcedure::refusedCopiesCreateNothing()
{
    QFETCH(QVariant, oldId);
    QFETCH(QVariant, newName);
    QFETCH(QString, message);
    if (!oldId.isValid() && message != QLatin1String("does not exist"))
        oldId = m_kit;
    const QString assemblies = QStringLiteral("SELECT COUNT(*) FROM ASS");
    const QString details = QStringLiteral("SELECT COUNT(*) FROM ASSDETAIL");
    const int before = count(*m_conn, assemblies);
    const int detailsBefore = count(*m_conn, details);
    try {
        copy(*m_conn, oldId, newName);
        QFAIL("the copy was not refused");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QCOMPARE(count(*m_conn, assemblies), before);
    QCOMPARE(count(*m_conn, details), detailsBefore);
}

void TestCopyAssemblyProcedure::estimatorCopies()
{
    const QString user = QStringLiteral("KIT_COPIER");
    m_conn->executeImmediate(QStringLiteral("GRANT ESTIMATOR TO %1").arg(user));
    m_conn->commit();
    Connection estimator(m_database->params(user, QStringLiteral("ESTIMATOR")));
    estimator.connect();
    const int newId = copy(estimator, m_kit, QStringLiteral("Estimator's kit"));
    estimator.commit();
    QCOMPARE(lines(*m_conn, newId), lines(*m_conn, m_kit));
}

QTEST_GUILESS_MAIN(TestCopyAssemblyProcedure)
#include "test_copy_assembly_procedure.moc"
