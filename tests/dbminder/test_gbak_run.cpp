// Real gbak on real databases: backup and restore, a database held open by another process, replacing
// an existing file, a missing database.
#include "DbMinderTestSupport.h"
#include "dbminder/TovIbGbak.h"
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
    void restoreOverAnOpenDatabaseFailsAndKeepsIt();
    void missingDatabaseReported();

private:
    TovIbGbak* newGbak(const QString& database, const QString& backup);
    QString path(const QString& name) const { return m_dir->filePath(name); }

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

void TestGbakRun::restoreOverAnOpenDatabaseFailsAndKeepsIt()
{
    const QString db = path(QStringLiteral("open.fdb"));
    createDatabase(db, 4);
    TovIbGbak* gbak = newGbak(db, path(QStringLiteral("open.fbk")));
    QVERIFY(gbak->Backup());
    DatabaseHolder holder;
    QVERIFY(holder.start(db));
    gbak->request.opRestore.RestoreType = TRestoreType::rtReplace;
    QVERIFY(!gbak->Restore());
    holder.stop();
    QCOMPARE(countRows(db), 4);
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
