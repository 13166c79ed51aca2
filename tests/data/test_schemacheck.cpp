#include "DbFixture.h"

#include "data/TDataModuleChkSQL.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QFile>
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

private:
    QTemporaryDir m_programDir;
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
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
}

void TestSchemaCheck::current()
{
    installTool();
    TempDatabase db({"create table SQLVER (VER_ID integer not null)", "insert into SQLVER values (12)",
                     "insert into SQLVER values (28)"});
    QCOMPARE(checkSchemaVersion(db.params, m_programDir.path()), SchemaCheckOutcome::Current);
    QVERIFY(Dialogs::shown().isEmpty());
    QVERIFY(!QFile::exists(marker()));
}

void TestSchemaCheck::requiresUpdate()
{
    installTool();
    // 26: a database made before sections had their identity.
    TempDatabase db({"create table SQLVER (VER_ID integer not null)", "insert into SQLVER values (26)"});
    QCOMPARE(checkSchemaVersion(db.params, m_programDir.path()), SchemaCheckOutcome::RequiresUpdate);
    QCOMPARE(Dialogs::shownTexts(), QStringList({"SQL Requires Updating\rSQLUpdate will launch & run when you click OK"}));
    QTRY_VERIFY(QFile::exists(marker()));
}

void TestSchemaCheck::otherErrorMayRequireUpdate()
{
    installTool();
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
    TempDatabase db({"create table SQLVER (VER_ID integer not null)", "insert into SQLVER values (30)",
                     "create role NO_RIGHTS", "grant NO_RIGHTS to ESTIMATOR"});
    ConnectionParams params = db.params;
    params.user = "ESTIMATOR";
    params.role = "NO_RIGHTS";
    try {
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
    TempDatabase db({"create table SQLVER (VER_ID integer not null)"});
    QCOMPARE(checkSchemaVersion(db.params, m_programDir.path()), SchemaCheckOutcome::RequiresUpdate);
    QCOMPARE(Dialogs::shownTexts().last(), QStringLiteral("UpdateSQLZVTR Failed to Launch. Contact Support Before Continuing"));
}

QTEST_GUILESS_MAIN(TestSchemaCheck)
#include "test_schemacheck.moc"
