// The creation routine itself: what it refuses, what it leaves behind when a script fails, the
// demonstration catalogue, and the brenvo-createdb command that the run command uses.
#include "TestDatabase.h"
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "platform/Errors.h"
#include "platform/FirebirdEnvironment.h"
#include "platform/KnownFolders.h"
#include "schema/DatabaseCreator.h"

#include <QtTest>

namespace {

int count(Connection& db, const QString& sql)
{
    Statement st(db);
    st.prepare(sql);
    st.execute();
    const int n = st.fetch() ? st.output(0).toInt() : -1;
    st.closeCursor();
    return n;
}

// A copy of the project's scripts with one more script appended.
void copySchemaWith(const QString& dir, const QString& extraName, const QByteArray& extra)
{
    for (const QString& script : DatabaseCreator::scriptFiles(TestDatabase::schemaDir()))
        QVERIFY(QFile::copy(script, dir + u'/' + QFileInfo(script).fileName()));
    QFile file(dir + u'/' + extraName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(extra);
}

}

class TestDatabaseCreator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void failingScriptLeavesNoFile();
    void existingFileIsNotTouched();
    void demoCatalogue();
    void createdbCommand();
};

void TestDatabaseCreator::initTestCase()
{
    setupFirebirdEnvironment(TestSupport::binDir());
}

void TestDatabaseCreator::failingScriptLeavesNoFile()
{
    QTemporaryDir schema;
    copySchemaWith(schema.path(), "099-broken.sql",
                   "/* fine so far; */\nCREATE TABLE EXTRA (X INTEGER);\n\nINSERT INTO NO_SUCH_TABLE VALUES (1);\n");
    QTemporaryDir target;
    DatabaseCreator::Options options;
    options.target = DatabaseCreator::ownerTarget(target.filePath("BROKEN.FDB"));
    options.schemaDir = schema.path();
    try {
        DatabaseCreator::create(options);
        QFAIL("a broken script was accepted");
    } catch (const AppError& e) {
        QVERIFY2(e.message().startsWith("099-broken.sql, line 4:"), qPrintable(e.message()));
        QVERIFY2(e.message().contains("NO_SUCH_TABLE"), qPrintable(e.message()));
    }
    QVERIFY(!QFileInfo::exists(options.target.path));
}

void TestDatabaseCreator::existingFileIsNotTouched()
{
    QTemporaryDir target;
    const QString path = target.filePath("KELMEST.FDB");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("someone's data");
    file.close();

    DatabaseCreator::Options options;
    options.target = DatabaseCreator::ownerTarget(path);
    options.schemaDir = TestDatabase::schemaDir();
    QVERIFY_THROWS_EXCEPTION(AppError, DatabaseCreator::create(options));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("someone's data"));
}

// The demonstration catalogue hangs together: every part has its manufacturer, range and
// suppliers, and the assembly's lines are parts of the catalogue.
void TestDatabaseCreator::demoCatalogue()
{
    TestDatabase demo(true);
    Connection db(demo.params());
    db.connect();
    QVERIFY(count(db, "SELECT COUNT(*) FROM PART") >= 3);
    QVERIFY(count(db, "SELECT COUNT(*) FROM MAN WHERE CODE <> 9000") >= 2);
    QVERIFY(count(db, "SELECT COUNT(*) FROM SUPPLIER WHERE ID <> 1") >= 2);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM PART P WHERE NOT EXISTS"
                       " (SELECT 1 FROM MANSUB R WHERE R.CODE = P.MANUFACTURER AND R.SUBCODE = P.RANGE)"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM PART P WHERE NOT EXISTS (SELECT 1 FROM MAN M WHERE M.CODE = P.MANUFACTURER"
                       " AND M.SHORTDESC = P.MANDESC)"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM PART P WHERE NOT EXISTS (SELECT 1 FROM SUPPLIER S WHERE S.ID = P.PREFSUP)"),
             0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM ASS"), 1);
    QVERIFY(count(db, "SELECT COUNT(*) FROM ASSDETAIL") >= 2);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM ASSDETAIL A WHERE NOT EXISTS (SELECT 1 FROM PART P WHERE P.UN = A.UN)"), 0);
    db.disconnect();
}

// The run command: brenvo-createdb --if-missing --demo creates the default database once and then
// leaves it alone.
void TestDatabaseCreator::createdbCommand()
{
    const QString program = TestSupport::binDir() + "/brenvo-createdb";
    QVERIFY(QFileInfo::exists(program));
    const QString path = defaultDatabasePath();
    QFile::remove(path);

    const auto run = [&](const QStringList& args) {
        QProcess process;
        process.start(program, args);
        if (!process.waitForFinished(120000))
            return QPair<int, QString>(-1, QStringLiteral("did not finish"));
        return QPair<int, QString>(process.exitCode(),
                                   QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()));
    };

    const auto first = run({"--if-missing", "--demo"});
    QVERIFY2(first.first == 0, qPrintable(first.second));
    QVERIFY(QFileInfo::exists(path));
    {
        Connection db(DatabaseCreator::ownerTarget(path));
        db.connect();
        QVERIFY(count(db, "SELECT COUNT(*) FROM PART") >= 3);
        db.executeImmediate("UPDATE DEFAULTS SET COMPANY = 'Kept'");
        db.commit();
        db.disconnect();
    }

    const auto again = run({"--if-missing", "--demo"});
    QVERIFY2(again.first == 0, qPrintable(again.second));
    const auto refused = run({});
    QVERIFY2(refused.first != 0 && refused.second.contains("exists already"), qPrintable(refused.second));
    {
        Connection db(DatabaseCreator::ownerTarget(path));
        db.connect();
        QCOMPARE(count(db, "SELECT COUNT(*) FROM DEFAULTS WHERE COMPANY = 'Kept'"), 1);
        db.disconnect();
    }
    QFile::remove(path);

    // An explicit path, without the demonstration catalogue.
    QTemporaryDir dir;
    const auto named = run({dir.filePath("named.fdb")});
    QVERIFY2(named.first == 0, qPrintable(named.second));
    Connection db(DatabaseCreator::ownerTarget(dir.filePath("named.fdb")));
    db.connect();
    QCOMPARE(count(db, "SELECT COUNT(*) FROM PART"), 0);
    db.disconnect();
}

QTEST_GUILESS_MAIN(TestDatabaseCreator)
#include "test_database_creator.moc"
