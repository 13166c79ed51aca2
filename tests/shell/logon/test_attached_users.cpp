#include "FirebirdServer.h"
#include "LogonTestSupport.h"
#include "TestDatabase.h"
#include "TestSupport.h"

#include "data/DbError.h"
#include "platform/AdminCredentials.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Scramble.h"
#include "shell/AttachedUsers.h"
#include "data/SessionState.h"
#include "shell/TKelmFbUsers.h"

#include <QtTest>

using namespace LogonTestSupport;

// Who is attached to the estimating database: through a server and with the embedded engine, other
// processes' attachments are seen, each user once, and the listing's own attachment is left out.
class TestAttachedUsers : public QObject {
    Q_OBJECT

    std::unique_ptr<FirebirdServer> server;
    QString database;   // on the server

    QString serverDatabase() const { return server->address() + u':' + database; }

private slots:
    void initTestCase()
    {
        try {
            SessionState session;
            server = startServer(database, session);
            server->createUser(database, QStringLiteral("ALICE"), QStringLiteral("alice-pw"));
            server->createUser(database, QStringLiteral("BOB"), QStringLiteral("bob-pw"));
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void init()
    {
        TestSupport::scriptDialogs();
        server->storeAdminCredentials();
    }

    void cleanup() { resetTermination(); }

    void connectionString_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tcp") << int(SessionState::TcpIp) << "srv" << "srv:/d/KELMEST.FDB";
        QTest::newRow("tcp with port") << int(SessionState::TcpIp) << "10.0.0.2/3051" << "10.0.0.2/3051:/d/KELMEST.FDB";
        QTest::newRow("local ignores the server") << int(SessionState::Local) << "srv" << "/d/KELMEST.FDB";
        QTest::newRow("local") << int(SessionState::Local) << "" << "/d/KELMEST.FDB";
    }

    void connectionString()
    {
        QFETCH(int, protocol);
        QFETCH(QString, server);
        QFETCH(QString, expected);
        QCOMPARE(AttachedUsersConnectionString(protocol, server, QStringLiteral("/d/KELMEST.FDB")), expected);
    }

    void nobodyElseAttached()
    {
        const QStringList listing =
            ListAttachedUsers(serverDatabase(), QStringLiteral("KELMDBA"), server->kelmdbaPassword());
        QCOMPARE(listing, QStringList{QStringLiteral("0")});
        QCOMPARE(CountConnectedUsers(SessionState::TcpIp, server->address(), database), 0);
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    // ALICE twice, BOB, and KELMDBA from another program (the listing's own KELMDBA attachment is
    // not counted, another one is).
    void everyOtherUserOnceInAttachOrder()
    {
        const auto alice1 = server->attachFromOtherProcess(database, QStringLiteral("ALICE"), QStringLiteral("alice-pw"));
        const auto bob = server->attachFromOtherProcess(database, QStringLiteral("BOB"), QStringLiteral("bob-pw"));
        const auto alice2 = server->attachFromOtherProcess(database, QStringLiteral("ALICE"), QStringLiteral("alice-pw"));
        const auto kelmdba =
            server->attachFromOtherProcess(database, QStringLiteral("KELMDBA"), server->kelmdbaPassword());

        const QStringList expected{QStringLiteral("ALICE"), QStringLiteral("BOB"), QStringLiteral("KELMDBA"),
                                   QStringLiteral("3")};
        QCOMPARE(ListAttachedUsers(serverDatabase(), QStringLiteral("KELMDBA"), server->kelmdbaPassword()), expected);
        QCOMPARE(CountConnectedUsers(SessionState::TcpIp, server->address(), database), 3);
        QCOMPARE(AttachedUserNames(expected), expected.mid(0, 3));

        TKelmFbUsers component;
        QCOMPARE(component.ListAttachedUsers(serverDatabase(), QStringLiteral("KELMDBA"), server->kelmdbaPassword()), expected);
        QCOMPARE(component.Users, expected);

        for (QProcess* p : {alice1.get(), bob.get(), alice2.get(), kelmdba.get()})
            detachOtherProcess(*p);
        QCOMPARE(ListAttachedUsers(serverDatabase(), QStringLiteral("KELMDBA"), server->kelmdbaPassword()),
                 QStringList{QStringLiteral("0")});
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    void scrambledPasswordIsUnscrambled()
    {
        const QString scrambled = ScrambleText(server->kelmdbaPassword());
        QVERIFY(scrambled != server->kelmdbaPassword());
        QCOMPARE(ListAttachedUsers(serverDatabase(), QStringLiteral("KELMDBA"), scrambled), QStringList{QStringLiteral("0")});
    }

    void refusalCarriesTheServersMessage()
    {
        try {
            ListAttachedUsers(serverDatabase(), QStringLiteral("KELMDBA"), QStringLiteral("wrong"));
            QFAIL("a wrong password was accepted");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Your user name and password are not defined")), qPrintable(e.message()));
        }
    }

    void failedComponentCallKeepsStatusAndListing()
    {
        TKelmFbUsers component;
        component.ListAttachedUsers(serverDatabase(), QStringLiteral("KELMDBA"), server->kelmdbaPassword());
        QVERIFY_THROWS_EXCEPTION(DbError, component.ListAttachedUsers(serverDatabase(), QStringLiteral("KELMDBA"),
                                                                      QStringLiteral("wrong")));
        QCOMPARE(component.Status()[0], 1);
        QVERIFY(component.Status()[1] != 0);
        QCOMPARE(component.Users, QStringList{QStringLiteral("0")});
    }

    void overlongCredentialsAreRefusedBeforeAttaching()
    {
        QVERIFY_THROWS_EXCEPTION(DbError, ListAttachedUsers(serverDatabase(), QStringLiteral("KELMDBA"),
                                                            QString(300, u'x')));
    }

    void countFailure_data()
    {
        QTest::addColumn<QString>("kelmdbaPassword");
        QTest::addColumn<QString>("path");
        QTest::newRow("wrong administrative password") << "wrong" << QString();
        QTest::newRow("no such database") << QString() << "/nonexistent/NONE.FDB";
    }

    // Any failure of the count: the message, termination, and 0.
    void countFailure()
    {
        QFETCH(QString, kelmdbaPassword);
        QFETCH(QString, path);
        if (!kelmdbaPassword.isEmpty())
            AdminCredentials::setPassword(QStringLiteral("KELMDBA"), kelmdbaPassword);
        QCOMPARE(CountConnectedUsers(SessionState::TcpIp, server->address(), path.isEmpty() ? database : path), 0);
        QCOMPARE(Dialogs::shownTexts(), QStringList{QString::fromLatin1(ErrorLoggingOnMessage)});
        QCOMPARE(Dialogs::shown().constFirst().kind, Dialogs::Kind::Error);
        QVERIFY(applicationTerminating());
    }

    // The embedded engine answers the same: another process's attachment counts, without passwords.
    void embeddedSeesOtherProcesses()
    {
        AdminCredentials::setPassword(QStringLiteral("KELMDBA"), QString());
        TestDatabase db;
        QCOMPARE(CountConnectedUsers(SessionState::Local, QString(), db.path()), 0);
        const auto carol = attachWithIsql(db.path(), QStringLiteral("CAROL"), QString(), db.params());
        QCOMPARE(ListAttachedUsers(db.path(), QStringLiteral("KELMDBA"), QString()),
                 (QStringList{QStringLiteral("CAROL"), QStringLiteral("1")}));
        QCOMPARE(CountConnectedUsers(SessionState::Local, QStringLiteral("localhost"), db.path()), 1);
        detachOtherProcess(*carol);
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    void embeddedMissingFileFails()
    {
        QCOMPARE(CountConnectedUsers(SessionState::Local, QString(), QStringLiteral("/nonexistent/KELMEST.FDB")), 0);
        QCOMPARE(Dialogs::shownTexts(), QStringList{QString::fromLatin1(ErrorLoggingOnMessage)});
        QVERIFY(applicationTerminating());
    }

    void cleanupTestCase() { server.reset(); }
};

QTEST_MAIN(TestAttachedUsers)
#include "test_attached_users.moc"
