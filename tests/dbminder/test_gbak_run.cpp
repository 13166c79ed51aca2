// Real gbak on real databases: backup and restore, a database held open by another process (in our
// engine mode or another one), replacing an existing file, a missing database.
#include "DbMinderTestSupport.h"
#include "dbminder/TovIbGbak.h"
#include "platform/Errors.h"
#include "platform/FirebirdEnvironment.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace DbMinderTest;

class TestGbakRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void backupThenRestore();
    void backupWhileAnotherProcessHoldsTheDatabase();
    void restoreReplacesAnExistingFile();
    void restoreCreateRefusesAnExistingFile();
    void failedReplaceKeepsTheDatabase();
    void replaceCreatesAMissingFile();
    void databaseInUse_data();
    void databaseInUse();
    void restoreOverAnOpenDatabaseFailsAndKeepsIt_data();
    void restoreOverAnOpenDatabaseFailsAndKeepsIt();
    void serverDatabaseNotCheckedHere();
    void missingDatabaseReported();

private:
    TovIbGbak* newGbak(const QString& database, const QString& backup);
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // A process holding db open: in our engine mode, or in another one (its own configuration).
    bool hold(DatabaseHolder& holder, const QString& db, bool otherEngineMode);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TovIbGbak> m_gbak;
};

void TestGbakRun::initTestCase()
{
    setupFirebirdEnvironment();
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty(), "gbak is needed");
}

void TestGbakRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

TovIbGbak* TestGbakRun::newGbak(const QString& database, const QString& backup)
{
    m_gbak = std::make_unique<TovIbGbak>();
    GbakRequest& r = m_gbak->request;
    r.UserName = QStringLiteral("KELMDBA");
    r.DataBaseFiles = {TovBddFile(database)};
    r.BackupFiles = {TovBackupFile{backup}};
    r.RestoreFiles = {TovRestoreFile{backup}};
    m_gbak->gBakDirectory.clear();   // gbak from PATH
    return m_gbak.get();
}

void TestGbakRun::backupThenRestore()
{
    const QString db = path(QStringLiteral("source db.fdb"));   // a blank in the name on purpose
    createDatabase(db, 7);
    TovIbGbak* gbak = newGbak(db, path(QStringLiteral("copy.fbk")));
    gbak->request.opBackup.GarbageCollect = true;
    gbak->request.opBackup.StatutMessageFile = path(QStringLiteral("backup status.txt"));
    gbak->request.opBackup.Verbose = true;
    QVERIFY(gbak->Backup());
    QVERIFY(QFileInfo(path(QStringLiteral("copy.fbk"))).size() > 0);
    QFile status(path(QStringLiteral("backup status.txt")));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QVERIFY(status.readAll().contains("committing"));

    const QString restored = path(QStringLiteral("restored.fdb"));
    gbak->request.DataBaseFiles = {TovBddFile(restored)};
    gbak->request.opRestore.setPageSize(TPageSize::ps8192);
    QVERIFY(gbak->Restore());
    QCOMPARE(countRows(restored), 7);
}

void TestGbakRun::backupWhileAnotherProcessHoldsTheDatabase()
{
    const QString db = path(QStringLiteral("busy.fdb"));
    createDatabase(db, 3);
    DatabaseHolder holder;
    QVERIFY(holder.start(db));
    TovIbGbak* gbak = newGbak(db, path(QStringLiteral("busy.fbk")));
    QVERIFY(gbak->Backup());
    holder.stop();

    gbak->request.DataBaseFiles = {TovBddFile(path(QStringLiteral("busy-copy.fdb")))};
    QVERIFY(gbak->Restore());
    QCOMPARE(countRows(path(QStringLiteral("busy-copy.fdb"))), 3);
}

void TestGbakRun::restoreReplacesAnExistingFile()
{
    const QString db = path(QStringLiteral("live.fdb"));
    createDatabase(db, 5);
    TovIbGbak* gbak = newGbak(db, path(QStringLiteral("live.fbk")));
    QVERIFY(gbak->Backup());
    QCOMPARE(runIsql(QStringLiteral("connect '%1' user 'KELMDBA';\ndelete from T;\ncommit;\n").arg(db)), QString());
    QCOMPARE(countRows(db), 0);

    gbak->request.opRestore.RestoreType = TRestoreType::rtReplace;
    QVERIFY(gbak->Restore());
    QCOMPARE(countRows(db), 5);
}

void TestGbakRun::restoreCreateRefusesAnExistingFile()
{
    const QString db = path(QStringLiteral("keep.fdb"));
    createDatabase(db, 2);
    TovIbGbak* gbak = newGbak(db, path(QStringLiteral("keep.fbk")));
    QVERIFY(gbak->Backup());
    gbak->request.opRestore.RestoreType = TRestoreType::rtCreate;
    QVERIFY(!gbak->Restore());
    QCOMPARE(countRows(db), 2);
}

// A backup file that is not a backup: gbak drops the old database before it finds out, so the old
// database must come back as it was, and no copy may be left lying about.
void TestGbakRun::failedReplaceKeepsTheDatabase()
{
    const QString db = path(QStringLiteral("precious.fdb"));
    createDatabase(db, 4);
    const QString notABackup = path(QStringLiteral("notes.fbk"));
    QFile f(notABackup);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not a backup\n");
    f.close();
    TovIbGbak* gbak = newGbak(db, notABackup);
    gbak->request.opRestore.RestoreType = TRestoreType::rtReplace;
    QVERIFY(!gbak->Restore());
    QCOMPARE(countRows(db), 4);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.before-restore*")}), QStringList());
}

bool TestGbakRun::hold(DatabaseHolder& holder, const QString& db, bool otherEngineMode)
{
    return holder.start(db, otherEngineMode ? writeEngineConfiguration(path(QStringLiteral("super")), QStringLiteral("Super")) : QString());
}

void TestGbakRun::replaceCreatesAMissingFile()
{
    const QString db = path(QStringLiteral("first.fdb"));
    createDatabase(db, 3);
    TovIbGbak* gbak = newGbak(db, path(QStringLiteral("first.fbk")));
    QVERIFY(gbak->Backup());
    const QString fresh = path(QStringLiteral("fresh.fdb"));
    gbak->request.DataBaseFiles = {TovBddFile(fresh)};
    gbak->request.opRestore.RestoreType = TRestoreType::rtReplace;
    QVERIFY(gbak->Restore());
    QCOMPARE(countRows(fresh), 3);
}

void TestGbakRun::databaseInUse_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("holder");   // 0 none, 1 our engine mode, 2 another engine mode
    QTest::addColumn<bool>("inUse");
    QTest::newRow("no file") << false << 0 << false;
    QTest::newRow("idle database") << true << 0 << false;
    QTest::newRow("open in our engine mode") << true << 1 << true;
    QTest::newRow("open in another engine mode") << true << 2 << true;
}

void TestGbakRun::databaseInUse()
{
    QFETCH(bool, exists);
    QFETCH(int, holder);
    QFETCH(bool, inUse);
    const QString db = path(QStringLiteral("in use.fdb"));
    if (exists)
        createDatabase(db, 1);
    DatabaseHolder process;
    if (holder != 0)
        QVERIFY(hold(process, db, holder == 2));
    QCOMPARE(databaseFileInUse(db), inUse);
    process.stop();
    QVERIFY(!databaseFileInUse(db));   // free again once the other process has gone
}

// Replacing a database that another process has open is refused before gbak starts. In another
// engine mode gbak itself would truncate the file before noticing (the other process then writes
// into an empty file); in ours it refuses by itself, and the check says why in plain words.
void TestGbakRun::restoreOverAnOpenDatabaseFailsAndKeepsIt_data()
{
    QTest::addColumn<bool>("otherEngineMode");
    QTest::newRow("our engine mode") << false;
    QTest::newRow("another engine mode") << true;
}

void TestGbakRun::restoreOverAnOpenDatabaseFailsAndKeepsIt()
{
    QFETCH(bool, otherEngineMode);
    const QString db = path(QStringLiteral("open.fdb"));
    createDatabase(db, 4);
    TovIbGbak* gbak = newGbak(db, path(QStringLiteral("open.fbk")));
    QVERIFY(gbak->Backup());
    const qint64 size = QFileInfo(db).size();
    const QString status = path(QStringLiteral("restore status.txt"));
    QFile previous(status);
    QVERIFY(previous.open(QIODevice::WriteOnly));
    previous.close();

    DatabaseHolder holder;
    QVERIFY(hold(holder, db, otherEngineMode));
    gbak->request.opRestore.RestoreType = TRestoreType::rtReplace;
    gbak->request.opRestore.StatutMessageFile = status;
    gbak->request.opRestore.OverWriteStatFile = true;
    QString refusal;
    try {
        gbak->Restore();
    } catch (const AppError& e) {
        refusal = e.message();
    }
    QCOMPARE(refusal, QStringLiteral("Error, the database \"%1\" is open in another program; close it there before restoring over it").arg(db));
    QVERIFY(gbak->lastCommandLine().startsWith(QLatin1String("gbak -b ")));   // no restore line: gbak never ran
    QCOMPARE(QFileInfo(db).size(), size);
    QVERIFY(QFile::exists(status));                                 // a refused run deletes nothing
    holder.stop();
    QCOMPARE(countRows(db), 4);

    // Once the other process has gone the same restore goes ahead.
    QVERIFY(gbak->Restore());
    QCOMPARE(countRows(db), 4);
}

// A database on a server is the server's to guard: the file of that name here is not looked at.
void TestGbakRun::serverDatabaseNotCheckedHere()
{
    const QString db = path(QStringLiteral("server.fdb"));
    createDatabase(db, 1);
    TovIbGbak* gbak = newGbak(db, path(QStringLiteral("server.fbk")));
    QVERIFY(gbak->Backup());
    DatabaseHolder holder;
    QVERIFY(hold(holder, db, false));
    gbak->request.NetworkProtocol = TNetwork::npTcpIp;
    gbak->request.Server = QStringLiteral("127.0.0.1/1");   // a port where no server listens
    gbak->request.opRestore.RestoreType = TRestoreType::rtReplace;
    QVERIFY(!gbak->Restore());
    QVERIFY(gbak->lastExitCode() != TOvExecApp::NoExitCode);   // gbak ran and could not connect
    holder.stop();
    QCOMPARE(countRows(db), 1);
}

void TestGbakRun::missingDatabaseReported()
{
    const QString status = path(QStringLiteral("missing status.txt"));
    TovIbGbak* gbak = newGbak(path(QStringLiteral("no such.fdb")), path(QStringLiteral("none.fbk")));
    gbak->request.opBackup.StatutMessageFile = status;
    QVERIFY(!gbak->Backup());
    QVERIFY(gbak->lastExitCode() != 0);
    QFile report(status);
    QVERIFY(report.open(QIODevice::ReadOnly));
    QVERIFY2(report.readAll().contains("no such.fdb"), "gbak names the missing database in its report");
}

QTEST_GUILESS_MAIN(TestGbakRun)
#include "test_gbak_run.moc"
