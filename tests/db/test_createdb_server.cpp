/*
 * Runs the brenvo-createdb program as a child process against disposable Firebird servers and
 * checks its exit code, its error text, the credentials file and the database it leaves.
 * runCreateDb hands both administrative passwords to the child through environment variables and
 * returns the exit code, with -1 when the run is abandoned. initTestCase clears settings and
 * deletes the credentials file, so the passwords found there later are ones written during these
 * tests. One test calls ServerUsers::addUser directly, and another uses a bare listening socket in
 * place of a server.
 */
#include "FirebirdServer.h"
#include "TestSupport.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "platform/AdminCredentials.h"
#include "platform/FirebirdEnvironment.h"
#include "schema/ServerUsers.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

// The creation command on a server: the administrative passwords come from the environment and are
// kept in the credentials file, KELMDBA is added to the server when missing, and it owns the result.
class TestCreateDbServer : public QObject {
    Q_OBJECT

    static int runCreateDb(const QStringList& args, const QString& sysdba, const QString& kelmdba, QByteArray* err)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These two variables override any inherited values, so each run sees exactly the
        // passwords the test chose.
        env.insert("BRENVO_SYSDBA_PASSWORD", sysdba);
        env.insert("BRENVO_KELMDBA_PASSWORD", kelmdba);
        p.setProcessEnvironment(env);
        p.start(TestSupport::binDir() + "/brenvo-createdb", args);
        // After two minutes the child is killed and reaped, and -1 marks that case apart from any
        // real exit code.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            *err = "brenvo-createdb did not end";
            return -1;
        }
        *err = p.readAllStandardError();
        return p.exitCode();
    }

private slots:
    void initTestCase()
    {
        setupFirebirdEnvironment();
        TestSupport::clearSettings();
        QFile::remove(AdminCredentials::filePath());
    }

    void addUserOnceOnly()
    {
        FirebirdServer server;
        QCOMPARE(ServerUsers::addUser(server.address(), server.sysdbaPassword(), "NEWADMIN", "first"), ServerUsers::Added);
        QString refusal;
        // A second add of the same name reports Exists and leaves the refusal text empty.
        QCOMPARE(ServerUsers::addUser(server.address(), server.sysdbaPassword(), "NEWADMIN", "second", &refusal),
                 ServerUsers::Exists);
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));   // nothing to tell: the user is there
        QString wrong;
        // A wrong SYSDBA password is thrown as DbError rather than returned as a result.
        QVERIFY_THROWS_EXCEPTION(DbError, ServerUsers::addUser(server.address(), "not-the-password", "OTHER", "x", &wrong));
    }

    // Without the server's permission to create databases, the command says in its own words what
    // the administrator must grant (KELMDBA being on the server already is no news); with it, KELMDBA
    // creates and owns the database.
    void createsThroughTheServerOwnedByKelmdba()
    {
        FirebirdServer server;
        const QString path = server.folder() + "/NEW.FDB";
        QByteArray err;
        // Before the grant the run must fail with exit code 1 and this exact text naming server
        // and path.
        QCOMPARE(runCreateDb({"--server", server.address(), path}, server.sysdbaPassword(), server.kelmdbaPassword(), &err), 1);
        QCOMPARE(QString::fromUtf8(err),
                 QStringLiteral("The server %1 does not let KELMDBA create databases, so %2 was not created.\n"
                                "Grant it once on the server as SYSDBA, connected to its security database "
                                "(isql-fb -user SYSDBA security.db):\n"
                                "    GRANT CREATE DATABASE TO USER KELMDBA;\n"
                                "then run this command again.\n")
                     .arg(server.address(), path));
        {
            // The grant is made as SYSDBA on the server's security database; the block closes the
            // connection before the command runs again.
            Connection security(server.params(server.folder() + "/security.fdb", "SYSDBA", server.sysdbaPassword()));
            security.connect();
            security.executeImmediate("GRANT CREATE DATABASE TO USER KELMDBA");
            security.commit();
        }
        const int rc = runCreateDb({"--server", server.address(), path}, server.sysdbaPassword(), server.kelmdbaPassword(), &err);
        QVERIFY2(rc == 0, err.constData());
        // After success the credentials file holds both passwords given in the environment.
        QCOMPARE(AdminCredentials::password("KELMDBA"), server.kelmdbaPassword());
        QCOMPARE(AdminCredentials::password("SYSDBA"), server.sysdbaPassword());

        Connection db(server.params(path, "KELMDBA", server.kelmdbaPassword()));
        db.connect();
        // N counts SQLVER rows at version 28 or above and must be 1; trim removes padding from the
        // owner name before comparison.
        Query q(db, "select trim(MON$OWNER) as OWNER, (select count(*) from SQLVER where VER_ID >= 28) as N from MON$DATABASE");
        q.open();
        QCOMPARE(q.field("OWNER").asString(), QString("KELMDBA"));
        QCOMPARE(q.field("N").asInteger(), 1);
    }

    // A refused password given in the environment never replaces the good one kept before.
    void refusedPasswordsAreNotKept_data()
    {
        // The three rows cover each password refused alone and both together.
        QTest::addColumn<bool>("sysdbaWrong");
        QTest::addColumn<bool>("kelmdbaWrong");
        QTest::newRow("SYSDBA refused") << true << false;
        QTest::newRow("KELMDBA refused") << false << true;
        QTest::newRow("both refused") << true << true;
    }
    void refusedPasswordsAreNotKept()
    {
        QFETCH(bool, sysdbaWrong);
        QFETCH(bool, kelmdbaWrong);
        FirebirdServer server;
        // Good passwords are stored first, so the checks afterwards show a refused run left them
        // unchanged.
        server.storeAdminCredentials();
        QByteArray err;
        QCOMPARE(runCreateDb({"--server", server.address(), server.folder() + "/REFUSED.FDB"},
                             sysdbaWrong ? "mistyped-sysdba" : server.sysdbaPassword(),
                             kelmdbaWrong ? "mistyped-kelmdba" : server.kelmdbaPassword(), &err),
                 1);
        QCOMPARE(AdminCredentials::password("SYSDBA"), server.sysdbaPassword());
        QCOMPARE(AdminCredentials::password("KELMDBA"), server.kelmdbaPassword());
    }

    // A server that accepts the connection and never answers is given up after seconds, by name.
    void unansweringServerIsNamed()
    {
        QTcpServer silent;
        // Listening without a port lets the system pick one; the socket never answers.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString address = QStringLiteral("127.0.0.1/%1").arg(silent.serverPort());
        QByteArray err;
        // The passwords and path do not matter, since no server replies to them.
        QCOMPARE(runCreateDb({"--server", address, "/srv/NEW.FDB"}, "x", "y", &err), 1);
        QVERIFY2(err.contains(QStringLiteral("The database server %1 did not answer within").arg(address).toUtf8()),
                 err.constData());
    }

    void wrongPasswordFailsWithTheServersWord()
    {
        FirebirdServer server;
        QByteArray err;
        // SYSDBA is right and only KELMDBA's password is wrong; the run must fail and leave no
        // database file.
        QCOMPARE(runCreateDb({"--server", server.address(), server.folder() + "/BAD.FDB"}, server.sysdbaPassword(),
                             "wrong-password", &err), 1);
        QVERIFY2(!err.isEmpty(), err.constData());
        QVERIFY(!QFile::exists(server.folder() + "/BAD.FDB"));
    }
};

QTEST_GUILESS_MAIN(TestCreateDbServer)
#include "test_createdb_server.moc"
