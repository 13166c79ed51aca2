#include "FirebirdServer.h"
#include "LogonTestSupport.h"
#include "TestSupport.h"

#include "platform/AdminCredentials.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "data/SessionState.h"
#include "shell/TDataModuleSec.h"

#include <QtTest>

// The server's users as the logon sees them: read as SYSDBA through the estimating database, the two
// administrative users left out, and nothing at all when the read fails.
class TestSecurityUsers : public QObject {
    Q_OBJECT

    std::unique_ptr<FirebirdServer> server;
    QString database;
    SessionState session;

    // The names read, sorted; the result of the read must say whether there are any.
    QStringList sortedUsers(bool& consistent)
    {
        TDataModuleSec security(session);
        consistent = security.LoadSecurityUsers() != security.UserNames.isEmpty();
        QStringList names = security.UserNames;
        names.sort();
        return names;
    }

private slots:
    void initTestCase()
    {
        try {
            server = LogonTestSupport::startServer(database, session);
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void init()
    {
        TestSupport::scriptDialogs();
        server->storeAdminCredentials();
    }

    void onlyAdministrativeUsers()
    {
        bool consistent = false;
        QCOMPARE(sortedUsers(consistent), QStringList());
        QVERIFY(consistent);
    }

    void usersWithoutAdministrators()
    {
        server->createUser(database, QStringLiteral("ALICE"), QStringLiteral("alice-pw"));
        server->createUser(database, QStringLiteral("BOB"), QStringLiteral("bob-pw"));
        bool consistent = false;
        QCOMPARE(sortedUsers(consistent), (QStringList{QStringLiteral("ALICE"), QStringLiteral("BOB")}));
        QVERIFY(consistent);
        server->dropUser(database, QStringLiteral("BOB"));
        QCOMPARE(sortedUsers(consistent), QStringList{QStringLiteral("ALICE")});
        QVERIFY(consistent);
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    void failureGivesNoUsersAndNoMessage_data()
    {
        QTest::addColumn<QString>("sysdbaPassword");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("protocol");
        QTest::newRow("wrong SYSDBA password") << "wrong" << QString() << int(SessionState::TcpIp);
        QTest::newRow("no SYSDBA password stored") << "" << QString() << int(SessionState::TcpIp);
        QTest::newRow("no such database on the server") << QString() << "/nonexistent/KELMEST.FDB" << int(SessionState::TcpIp);
        QTest::newRow("no such local file") << QString() << "/nonexistent/KELMEST.FDB" << int(SessionState::Local);
    }

    void failureGivesNoUsersAndNoMessage()
    {
        QFETCH(QString, sysdbaPassword);
        QFETCH(QString, path);
        QFETCH(int, protocol);
        if (!sysdbaPassword.isNull())
            AdminCredentials::setPassword(QStringLiteral("SYSDBA"), sysdbaPassword);
        SessionState failing = session;
        failing.serverProtocol = protocol;
        if (!path.isEmpty())
            failing.databasePath = path;
        TDataModuleSec security(failing);
        QVERIFY(!security.LoadSecurityUsers());
        QVERIFY(security.UserNames.isEmpty());
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    void cleanupTestCase() { server.reset(); }
};

QTEST_MAIN(TestSecurityUsers)
#include "test_security_users.moc"
