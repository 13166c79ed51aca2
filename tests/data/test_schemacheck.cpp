/*
 * Checks checkSchemaVersion against throwaway databases and a temporary program directory,
 * recording the outcome it returns, the dialog texts it scripts through Dialogs, and whether it
 * started the update tool. init clears the dialog script and deletes both the marker and the tool,
 * so a test has a tool only if it calls installTool. The tool is a shell script that only touches
 * the marker, so the marker's presence proves the check launched it. The last test instead uses
 * the real program directory and runs the command that the failure message prints.
 */
#include "DbFixture.h"
#include "TestDatabase.h"

#include "data/TDataModuleChkSQL.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

class TestSchemaCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void current();
    void requiresUpdate();
    void otherErrorMayRequireUpdate();
    void roleWithoutSelectRights();
    void notConnected();
    void toolMissingIsReported();
    void olderDatabaseNamesTheCommandThatUpdatesIt();

private:
    QTemporaryDir m_programDir;
    // The tool's script touches this file, so its existence is the only sign the check ran the
    // tool.
    QString marker() const { return m_programDir.filePath("tool-started"); }
    void installTool();
};

void TestSchemaCheck::initTestCase()
{
    initDataTests();
}

void TestSchemaCheck::init()
{
    Dialogs::clearScript();
    // Both files are removed so nothing left by an earlier test counts as a launch or as an
    // installed tool.
    QFile::remove(marker());
    QFile::remove(m_programDir.filePath("UpdateSQLZVTR"));
}

void TestSchemaCheck::installTool()
{
    // A stand-in for the update tool: it leaves a mark that it ran.
    const QString path = m_programDir.filePath("UpdateSQLZVTR");
    QFile tool(path);
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write(QString("#!/bin/sh\ntouch '%1'\n").arg(marker()).toUtf8());
    tool.close();
    // Without owner execute the script could not be started as a program.
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
}

void TestSchemaCheck::current()
{
    installTool();
    // One row at 12 and one at the required version: the check must still report Current, start
    // nothing and show nothing.
    TempDatabase db({"create table SQLVER (VER_ID integer not null)", "insert into SQLVER values (12)",
                     QStringLiteral("insert into SQLVER values (%1)").arg(RequiredSchemaVersion)});
    QCOMPARE(checkSchemaVersion(db.params, m_programDir.path()), SchemaCheckOutcome::Current);
    QVERIFY(Dialogs::shown().isEmpty());
    QVERIFY(!QFile::exists(marker()));
}

void TestSchemaCheck::requiresUpdate()
{
    installTool();
    // The single row is one below the required version, the plainest case for RequiresUpdate.
    TempDatabase db({"create table SQLVER (VER_ID integer not null)",
                     QStringLiteral("insert into SQLVER values (%1)").arg(RequiredSchemaVersion - 1)});
    QCOMPARE(checkSchemaVersion(db.params, m_programDir.path()), SchemaCheckOutcome::RequiresUpdate);
    // Title and instruction come as one text joined by a carriage return.
    QCOMPARE(Dialogs::shownTexts(), QStringList({"SQL Requires Updating\rSQLUpdate will launch & run when you click OK"}));
    // QTRY_VERIFY polls until the marker appears or it times out, so the check need not wait for
    // the tool to finish.
    QTRY_VERIFY(QFile::exists(marker()));
}

void TestSchemaCheck::otherErrorMayRequireUpdate()
{
    installTool();
    // With no SQLVER table the version query itself fails, so an error naming SQLVER is expected
    // first, then the softer MayRequireUpdate notice.
    TempDatabase db;   // no SQLVER table at all
    QCOMPARE(checkSchemaVersion(db.params, m_programDir.path()), SchemaCheckOutcome::MayRequireUpdate);
    const QList<Dialogs::Shown> shown = Dialogs::shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].kind, Dialogs::Kind::Error);
    QVERIFY(shown[0].text.contains("SQLVER"));
    QCOMPARE(shown[1].text, QStringLiteral("SQL May Require Updating\rSQLUpdate will launch & run when you click OK"));
    QTRY_VERIFY(QFile::exists(marker()));
}

void TestSchemaCheck::roleWithoutSelectRights()
{
    installTool();
    // The role is granted to ESTIMATOR but given no select rights, so reading SQLVER is refused.
    TempDatabase db({"create table SQLVER (VER_ID integer not null)", "insert into SQLVER values (30)",
                     "create role NO_RIGHTS", "grant NO_RIGHTS to ESTIMATOR"});
    ConnectionParams params = db.params;
    params.user = "ESTIMATOR";
    params.role = "NO_RIGHTS";
    try {
        // A rights failure is thrown as an AppError rather than shown or answered with an outcome.
        checkSchemaVersion(params, m_programDir.path());
        QFAIL("no error");
    } catch (const AppError& e) {
        QVERIFY(e.message().startsWith("You do not have the correct Authoriation.\r\rCheck that you entered"));
        QVERIFY(e.message().endsWith("to ensure that you have all the required permissions."));
    }
    QVERIFY(Dialogs::shown().isEmpty());   // shown once, by whoever catches the error
    QVERIFY(!QFile::exists(marker()));
}

void TestSchemaCheck::notConnected()
{
    installTool();
    ConnectionParams params;
    // The file does not exist in the fresh directory, so connecting fails before any version is
    // read.
    params.path = m_programDir.filePath("missing.fdb");
    params.user = "SYSDBA";
    QCOMPARE(checkSchemaVersion(params, m_programDir.path()), SchemaCheckOutcome::NotConnected);
    const QStringList texts = Dialogs::shownTexts();
    QCOMPARE(texts.size(), 2);   // the connection error once, then the notice
    QVERIFY(texts[0].contains("missing.fdb"));
    QCOMPARE(texts[1], QStringLiteral("Database not connected. Terminating Application"));
    QVERIFY(!QFile::exists(marker()));
}

void TestSchemaCheck::toolMissingIsReported()
{
    // No tool is installed here and the table is empty, so the update is required but its launch
    // fails; only the last dialog is checked.
    TempDatabase db({"create table SQLVER (VER_ID integer not null)"});
    QCOMPARE(checkSchemaVersion(db.params, m_programDir.path()), SchemaCheckOutcome::RequiresUpdate);
    QVERIFY(Dialogs::shownTexts().last().startsWith(
        QStringLiteral("UpdateSQLZVTR Failed to Launch. Contact Support Before Continuing\r")));
}

// A database made before the last update of the schema, where no update tool is installed: the
// messages of start-up name the command that brings it up to date, for the database in use; run as
// it is shown, it does, and the check passes without a word.
void TestSchemaCheck::olderDatabaseNamesTheCommandThatUpdatesIt()
{
    const TestDatabase older(TestDatabase::MadeBefore{QStringLiteral("020-section-identity.sql")});
    const QString programDir = TestSupport::binDir();
    // This test relies on the tool being absent, so the launch fails and the message falls back to
    // printing a command.
    QVERIFY(!QFileInfo::exists(programDir + "/UpdateSQLZVTR"));
    QCOMPARE(checkSchemaVersion(older.params(), programDir), SchemaCheckOutcome::RequiresUpdate);
    const QStringList shown = Dialogs::shownTexts();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], QStringLiteral("SQL Requires Updating\rSQLUpdate will launch & run when you click OK"));
    const QString launch = QStringLiteral("UpdateSQLZVTR Failed to Launch. Contact Support Before Continuing"
                                          "\r\rTo bring the database up to date, with every user logged off, run:\r");
    QVERIFY2(shown[1].startsWith(launch), qPrintable(shown[1]));
    // Everything after the fixed prefix is the command, compared whole with the expected program
    // path, database path and flag.
    const QString command = shown[1].mid(launch.size());
    QCOMPARE(command, programDir + "/brenvo-createdb " + older.path() + " --update");

    QProcess shell;
    // The command goes through sh -c so it is run exactly as a user would paste it.
    shell.start("/bin/sh", {"-c", command});
    QVERIFY(shell.waitForFinished(120000));
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
    // Clearing the script makes the second check's empty dialog list cover only that call.
    Dialogs::clearScript();
    QCOMPARE(checkSchemaVersion(older.params(), programDir), SchemaCheckOutcome::Current);
    QVERIFY(Dialogs::shownTexts().isEmpty());
}

QTEST_GUILESS_MAIN(TestSchemaCheck)
#include "test_schemacheck.moc"
