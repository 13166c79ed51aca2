#include "FirebirdServer.h"
#include "LogonTestSupport.h"
#include "TestDatabase.h"
#include "TestSupport.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "platform/AdminCredentials.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"
#include "platform/Scramble.h"
#include "platform/Settings.h"
#include "shell/AttachedUsers.h"
#include "data/SessionState.h"
#include "shell/TfrmLog.h"
#include "shell/TfrmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace LogonTestSupport;

namespace {

// Acts on the logon dialog once start-up shows it (modally), so that no test waits on it. Without
// an action the dialog is cancelled.
class LogonDriver : public QObject {
public:
    explicit LogonDriver(std::function<void(TfrmLog&)> action = {}) : m_action(std::move(action))
    {
        connect(&m_timer, &QTimer::timeout, this, &LogonDriver::look);
        m_timer.start(10);
    }
    bool shown() const { return m_shown; }

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<TfrmLog*>(w);
            if (!dialog || !dialog->isVisible() || m_seen.contains(dialog))
                continue;
            m_seen << dialog;
            m_shown = true;
            if (m_action)
                m_action(*dialog);
            else
                dialog->reject();
        }
    }

    std::function<void(TfrmLog&)> m_action;
    QTimer m_timer;
    QList<QPointer<TfrmLog>> m_seen;
    bool m_shown = false;
};

// Whether a widget of this object name was shown (the application's events are watched).
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(QString name) : m_name(std::move(name)) { qApp->installEventFilter(this); }
    bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == m_name)
            m_seen = true;
        return false;
    }

private:
    QString m_name;
    bool m_seen = false;
};

// Start-up as the program runs it: an error that escapes is shown, as the application shows it.
void formCreate(TfrmMain& main, const QStringList& arguments)
{
    runGuarded([&] { main.FormCreate(arguments); });
}

void typeLogon(TfrmLog& dialog, const QString& user, const QString& password, const QString& role)
{
    dialog.edUser->setText(user);
    dialog.edPassword->setText(password);
    dialog.edRole->setCurrentText(role);
}

}

// Start-up's logon against a server: the users the server knows decide between the built-in user
// and the dialog, and the server has the last word on the password.
class TestLogonStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<FirebirdServer> server;
    QString database;
    SessionState serverSession;

    const QStringList logonMessages{QString::fromLatin1(ErrorLoggingOnMessage),
                                    QString::fromLatin1(TfrmLog::DatabaseLogonErrorMessage),
                                    QString::fromLatin1(TfrmLog::LogonErrorMessage),
                                    QString::fromLatin1(TfrmLog::MustEnterMessage)};

private slots:
    void initTestCase()
    {
        try {
            server = startServer(database, serverSession);
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void init()
    {
        TestSupport::scriptDialogs();
        TestSupport::clearSettings();
        server->storeAdminCredentials();
        Settings settings;
        settings.writeString(QStringLiteral("fbServer"), QStringLiteral("Address"), server->address());
        settings.writeString(QStringLiteral("fbServer"), QStringLiteral("Protocol"), QStringLiteral("cpTCP_IP"));
        settings.writeString(QStringLiteral("Database"), QStringLiteral("KelmEst"), database);
    }

    void cleanup() { resetTermination(); }

    // Runs first: the server knows only its administrators.
    void noServerUsersGivesBuiltInLogon()
    {
        LogonDriver driver;
        TfrmMain main;
        formCreate(main, {});
        QVERIFY(!driver.shown());
        QCOMPARE(main.session().sessionUser, QStringLiteral("NONAME"));
        QCOMPARE(main.session().sessionPassword, QStringLiteral("quenchar"));
        QCOMPARE(main.session().sessionRole, QStringLiteral("SUPERVISOR"));
        for (const QString& text : Dialogs::shownTexts())
            QVERIFY2(!logonMessages.contains(text), qPrintable(text));
    }

    void createUsers()
    {
        server->createUser(database, QStringLiteral("ALICE"), QStringLiteral("alice-pw"));
        server->createUser(database, QStringLiteral("BOB"), QStringLiteral("bob-pw"));
        server->grantRole(database, QStringLiteral("SUPERVISOR"), QStringLiteral("ALICE"));
        server->grantRole(database, QStringLiteral("ESTIMATOR"), QStringLiteral("BOB"));
    }

    // The dialog checks no password; the server refuses the first attachment with it and the
    // program ends.
    void wrongPasswordEndsTheProgram()
    {
        LogonDriver driver([](TfrmLog& dialog) {
            typeLogon(dialog, QStringLiteral("ALICE"), QStringLiteral("not-alice"), QStringLiteral("SUPERVISOR"));
            dialog.ActionLogon->trigger();
        });
        TfrmMain main;
        formCreate(main, {});
        QVERIFY(driver.shown());
        QCOMPARE(main.session().sessionUser, QStringLiteral("ALICE"));
        QCOMPARE(main.session().sessionPassword, QStringLiteral("not-alice"));
        try {
            Connection(ConnectionParams::fromSession(main.session())).connect();
            QFAIL("the server took the wrong password");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Your user name and password are not defined")), qPrintable(e.message()));
        }
        const QStringList shown = Dialogs::shownTexts();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].contains(QStringLiteral("Your user name and password are not defined")), qPrintable(shown[0]));
        QCOMPARE(shown[1], QStringLiteral("Database not connected. Terminating Application"));
        QVERIFY(applicationTerminating());
    }

    void rightPasswordLogsOn()
    {
        LogonDriver driver([](TfrmLog& dialog) {
            typeLogon(dialog, QStringLiteral("BOB"), QStringLiteral("bob-pw"), QStringLiteral("ESTIMATOR"));
            dialog.ActionLogon->trigger();
        });
        TfrmMain main;
        formCreate(main, {});
        QVERIFY(driver.shown());
        QCOMPARE(main.session().sessionUser, QStringLiteral("BOB"));
        QCOMPARE(main.session().sessionRole, QStringLiteral("ESTIMATOR"));
        QVERIFY(Dialogs::shownTexts().isEmpty());
        QVERIFY(!applicationTerminating());
    }

    // Escape ends the program, after the entries became the session's and the saved logon.
    void escapeEndsTheProgramAfterSaving()
    {
        LogonDriver driver([](TfrmLog& dialog) {
            typeLogon(dialog, QStringLiteral("BOB"), QStringLiteral("bob-pw"), QStringLiteral("SUPERVISOR"));
            dialog.cbSave->setChecked(true);
            QTest::keyClick(dialog.edPassword, Qt::Key_Escape);
        });
        TfrmMain main;
        formCreate(main, {});
        QVERIFY(driver.shown());
        QVERIFY(applicationTerminating());
        QCOMPARE(main.session().sessionUser, QStringLiteral("BOB"));
        QCOMPARE(main.session().sessionPassword, QStringLiteral("bob-pw"));
        QCOMPARE(main.session().sessionRole, QStringLiteral("SUPERVISOR"));
        const Settings settings;
        const QString section = TfrmLog::logonDefaultsSection(QStringLiteral("BOB"));
        QCOMPARE(settings.readString(section, QStringLiteral("Save")), QStringLiteral("True"));
        QCOMPARE(UnscrambleText(settings.readString(section, QStringLiteral("PW"))), QStringLiteral("bob-pw"));
    }

    // A user on the command line logs on as typed, even one attached elsewhere already.
    void commandLineUserSkipsTheDialog()
    {
        const auto alice = server->attachFromOtherProcess(database, QStringLiteral("ALICE"), QStringLiteral("alice-pw"));
        LogonDriver driver;
        TfrmMain main;
        formCreate(main, {QStringLiteral("alice"), QStringLiteral("alice-pw"), QStringLiteral("SUPERVISOR")});
        QVERIFY(!driver.shown());
        QCOMPARE(main.session().sessionUser, QStringLiteral("alice"));
        QVERIFY(Dialogs::shownTexts().isEmpty());
        QVERIFY(!applicationTerminating());
        detachOtherProcess(*alice);
    }

    // A workstation without the administrative credentials cannot read the server's users: the
    // logon dialog is shown all the same, and the server's check of the name and password decides.
    void withoutAdminCredentialsTheDialogIsShown()
    {
        QVERIFY(QFile::remove(AdminCredentials::filePath()));
        LogonDriver driver([](TfrmLog& dialog) {
            typeLogon(dialog, QStringLiteral("ALICE"), QStringLiteral("alice-pw"), QStringLiteral("SUPERVISOR"));
            dialog.ActionLogon->trigger();
        });
        TfrmMain main;
        formCreate(main, {});
        QVERIFY(driver.shown());
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(u'|')));
        QVERIFY(!applicationTerminating());
        QCOMPARE(main.session().sessionUser, QStringLiteral("ALICE"));
        QCOMPARE(main.session().sessionRole, QStringLiteral("SUPERVISOR"));
    }

    // There the server refuses a wrong password in its own words and the dialog stays for another
    // try; a user attached elsewhere is refused by what that user may see of its own attachments.
    void withoutAdminCredentialsTheServerChecksTheLogon()
    {
        QVERIFY(QFile::remove(AdminCredentials::filePath()));
        auto alice = server->attachFromOtherProcess(database, QStringLiteral("ALICE"), QStringLiteral("alice-pw"));
        QStringList afterWrongPassword;
        QStringList afterAttachedUser;
        LogonDriver driver([&](TfrmLog& dialog) {
            typeLogon(dialog, QStringLiteral("ALICE"), QStringLiteral("not-alice"), QStringLiteral("SUPERVISOR"));
            dialog.ActionLogon->trigger();
            afterWrongPassword = Dialogs::shownTexts();
            if (!dialog.isVisible())
                return;
            dialog.edPassword->setText(QStringLiteral("alice-pw"));
            dialog.ActionLogon->trigger();
            afterAttachedUser = Dialogs::shownTexts().mid(afterWrongPassword.size());
            if (!dialog.isVisible())
                return;
            const qint64 pid = alice->processId();
            detachOtherProcess(*alice);
            const ConnectionParams owner = server->params(database, QStringLiteral("KELMDBA"), server->kelmdbaPassword());
            static_cast<void>(QTest::qWaitFor([&] { return attachmentsOfProcess(owner, pid) == 0; }));
            dialog.ActionLogon->trigger();
        });
        TfrmMain main;
        formCreate(main, {});
        QVERIFY(driver.shown());
        QCOMPARE(afterWrongPassword.size(), 1);
        QVERIFY2(afterWrongPassword[0].contains(QStringLiteral("Your user name and password are not defined")),
                 qPrintable(afterWrongPassword[0]));
        QCOMPARE(afterAttachedUser.size(), 1);
        QVERIFY2(afterAttachedUser[0].startsWith(QStringLiteral("User 'ALICE' is already logged on to the database. ")),
                 qPrintable(afterAttachedUser[0]));
        QCOMPARE(Dialogs::shownTexts().size(), 2);
        QVERIFY(!applicationTerminating());
        QCOMPARE(main.session().sessionUser, QStringLiteral("ALICE"));
        QCOMPARE(main.session().sessionPassword, QStringLiteral("alice-pw"));
        detachOtherProcess(*alice);
    }

    // With server users the attached users are counted first; when that fails the program ends
    // before any dialog.
    void countFailureEndsBeforeTheDialog()
    {
        AdminCredentials::setPassword(QStringLiteral("KELMDBA"), QStringLiteral("wrong"));
        LogonDriver driver;
        TfrmMain main;
        formCreate(main, {});
        QVERIFY(!driver.shown());
        QCOMPARE(Dialogs::shownTexts().value(0), QString::fromLatin1(ErrorLoggingOnMessage));
        QVERIFY(applicationTerminating());
    }

    // With users on the server, a database the server does not have ends the start with the logon
    // check list, not with the built-in user and the engine's I/O error later on.
    void missingDatabaseShowsTheCheckList()
    {
        Settings().writeString(QStringLiteral("Database"), QStringLiteral("KelmEst"),
                               server->folder() + QStringLiteral("/MISSING.FDB"));
        LogonDriver driver;
        TfrmMain main;
        formCreate(main, {});
        QVERIFY(!driver.shown());
        QCOMPARE(Dialogs::shownTexts(), QStringList{QString::fromLatin1(ErrorLoggingOnMessage)});
        QVERIFY(applicationTerminating());
        QVERIFY(main.session().sessionUser.isEmpty());
    }

    // A server that accepts the connection and never answers: the first contact is shown while it
    // waits, given up after the connect timeout with one message naming the server, and the server
    // is not asked again.
    void silentServerIsWaitedForOnce()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString address = QStringLiteral("127.0.0.1/%1").arg(silent.serverPort());
        Settings().writeString(QStringLiteral("fbServer"), QStringLiteral("Address"), address);
        ShowWatcher watcher(QStringLiteral("WaitNotice"));
        bool noticeUnderTheBox = false;
        Dialogs::setOnShow([&](const Dialogs::Shown&) {
            for (QWidget* w : QApplication::topLevelWidgets())
                noticeUnderTheBox |= w->objectName() == QLatin1String("WaitNotice") && w->isVisible();
        });
        TfrmMain main;
        formCreate(main, {});
        QVERIFY2(!noticeUnderTheBox, "the notice stayed on screen under the error box");
        const QStringList shown = Dialogs::shownTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("The database server %1 did not answer within %2 seconds.")
                                              .arg(address).arg(ConnectTimeoutSeconds)),
                 qPrintable(shown.first()));
        QVERIFY(applicationTerminating());
        QVERIFY(watcher.seen());
        int contacts = 0;
        while (silent.waitForNewConnection(200))   // takes over what the system accepted meanwhile
            while (QTcpSocket* socket = silent.nextPendingConnection()) {
                ++contacts;
                socket->deleteLater();
            }
        QCOMPARE(contacts, 1);
    }

    // A database on the server made before the last update of the schema: start-up's message and
    // New's refusal name the update command with the server; run as shown, it brings the database
    // up to date, and New goes on to its dialog.
    void olderDatabaseOnTheServerNamesTheCommandWithTheServer()
    {
        const QTemporaryDir schema;
        const QString older = server->createDatabase(
            QStringLiteral("OLDER.FDB"), TestDatabase::schemaDirBefore(QStringLiteral("020-section-identity.sql"), schema));
        Settings().writeString(QStringLiteral("Database"), QStringLiteral("KelmEst"), older);
        TfrmMain main;
        formCreate(main, {QStringLiteral("KELMDBA"), server->kelmdbaPassword(), QString()});
        QVERIFY(!applicationTerminating());
        const QString command = TestSupport::binDir() + QStringLiteral("/brenvo-createdb ") + older
            + QStringLiteral(" --update --server ") + server->address();
        QStringList shown = Dialogs::shownTexts();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[1].endsWith(QStringLiteral("\r") + command), qPrintable(shown[1]));

        Dialogs::clearScript();
        QString dialog = TestSupport::withModal([&] { main.ActionNew->trigger(); }, [](QWidget*) {});
        QVERIFY(dialog.isEmpty());
        shown = Dialogs::shownTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].endsWith(QStringLiteral("\r") + command), qPrintable(shown[0]));

        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        QVERIFY(shell.waitForFinished(120000));
        QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
        Dialogs::clearScript();
        dialog = TestSupport::withModal([&] { main.ActionNew->trigger(); }, [](QWidget*) {});
        QCOMPARE(dialog, QStringLiteral("TfrmEstNew"));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(QStringLiteral(" | "))));
    }

    void cleanupTestCase() { server.reset(); }
};

QTEST_MAIN(TestLogonStartup)
#include "test_logon_startup.moc"
