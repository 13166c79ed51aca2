/*
 * Checks the start-up rules of the main form, first as pure functions and then through
 * TfrmMain::FormCreate, with dialogs scripted and the settings emptied before every test. The
 * table-driven slots feed rows into the StartupRules and FormBounds functions: how the command
 * line is cut to length, when the user is asked for the database, which logon is used, and how a
 * saved rectangle is read and fitted to a 1600×900 work area. The later slots run FormCreate
 * against a missing, a chosen or a fresh database. They then read what the dialogs showed, the
 * session state and the settings written back. Dialog answers are queued before FormCreate runs
 * and are taken in the order the dialogs come.
 */
#include "TestDatabase.h"
#include "TestSupport.h"

#include "data/Connection.h"
#include "platform/FirebirdEnvironment.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FormBounds.h"
#include "platform/ErrorHandling.h"
#include "platform/Settings.h"
#include "shell/StartupRules.h"
#include "shell/TfrmMain.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace StartupRules;
// Registered so that Bounds can be a column of the QTest data tables and be compared by QTEST and
// QCOMPARE.
Q_DECLARE_METATYPE(Bounds)

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // Set up once, before any slot touches a database.
    void initTestCase() { setupFirebirdEnvironment(); }

    // Runs before each test and each data row: dialogs are scripted instead of shown, and the
    // settings are emptied. The terminating flag left by cancelledDatabasePromptTerminates is
    // cleared, since while it is set every later dialog returns at once.
    void init()
    {
        TestSupport::scriptDialogs();
        TestSupport::clearSettings();
        Dialogs::setTerminating(false);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("role");
        QTest::newRow("none") << QStringList{} << "" << "" << "";
        QTest::newRow("case kept") << QStringList{"jsmith", "Secret", "estimator"} << "jsmith" << "Secret" << "estimator";
        QTest::newRow("user only") << QStringList{"Bob"} << "Bob" << "" << "";
        // Over-long arguments are cut, not refused: 40 u's keep 30, 70 p's keep 63 and 40 r's keep
        // 31, so user, password and role each have a limit of their own.
        QTest::newRow("cut") << QStringList{QString(40, 'u'), QString(70, 'p'), QString(40, 'r')}
                             << QString(30, 'u') << QString(63, 'p') << QString(31, 'r');
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        // A fresh SessionState, so the fields read back come only from applyCommandLine.
        SessionState s;
        applyCommandLine(s, args);
        QTEST(s.sessionUser, "user");
        QTEST(s.sessionPassword, "password");
        QTEST(s.sessionRole, "role");
    }

    void databasePrompt_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("embedded, missing") << "" << false << true;
        QTest::newRow("embedded, present") << "" << true << false;
        // Only the lower-case name counts as local: with "localhost" a missing file is still asked
        // for, while "LOCALHOST" is handled like a remote server and never prompts.
        QTest::newRow("localhost, missing") << "localhost" << false << true;
        QTest::newRow("LOCALHOST is a server") << "LOCALHOST" << false << false;
        QTest::newRow("remote") << "dbserver" << false << false;
    }
    void databasePrompt()
    {
        QFETCH(QString, server);
        QFETCH(bool, fileExists);
        QTEST(needsDatabasePrompt(server, fileExists), "prompt");
    }

    void logonDecision_data()
    {
        QTest::addColumn<int>("users");
        QTest::addColumn<bool>("userGiven");
        QTest::addColumn<bool>("count");
        QTest::addColumn<int>("logon");
        // The enum values are carried as int, so these columns need no metatype of their own.
        const int listed = int(ServerUsers::Listed);
        const int none = int(ServerUsers::None);
        const int unreadable = int(ServerUsers::Unreadable);
        QTest::newRow("users, none given") << listed << false << true << int(Logon::LogonDialog);
        QTest::newRow("users, given") << listed << true << true << int(Logon::CommandLineUser);
        // Attached users are counted only when the server lists them, and a user on the command
        // line wins in every state; with no users and none given, the built-in user is taken.
        QTest::newRow("no users, none given") << none << false << false << int(Logon::BuiltInUser);
        QTest::newRow("no users, given") << none << true << false << int(Logon::CommandLineUser);
        // Nobody can count the attachments; the server checks the logon itself.
        QTest::newRow("unreadable, none given") << unreadable << false << false << int(Logon::LogonDialog);
        QTest::newRow("unreadable, given") << unreadable << true << false << int(Logon::CommandLineUser);
    }
    void logonDecision()
    {
        QFETCH(int, users);
        QFETCH(bool, userGiven);
        const LogonDecision d = decideLogon(ServerUsers(users), userGiven);
        QTEST(d.countAttachedUsers, "count");
        QTEST(int(d.logon), "logon");
    }

    void savedBounds_data()
    {
        QTest::addColumn<QStringList>("values");   // name=value pairs in FormSize
        QTest::addColumn<Bounds>("expected");
        // The work area every row reads against; rows with nothing usable saved fall back to all
        // of it.
        const QRect area(0, 0, 1600, 900);
        QTest::newRow("nothing saved: work area") << QStringList{} << Bounds::fromGeometry(area);
        // A top of 999 counts as nothing saved: the left given with it is ignored and the whole
        // work area is taken.
        QTest::newRow("top 999: work area") << QStringList{"frmMainTop=999", "frmMainLeft=5"} << Bounds::fromGeometry(area);
        QTest::newRow("saved") << QStringList{"frmMainTop=10", "frmMainLeft=20", "frmMainRight=820", "frmMainBottom=610"}
                               << Bounds{20, 10, 820, 610};
        // A left of 999 alone is read as 0, and the right and bottom, not saved, come out as 800
        // and 600.
        QTest::newRow("left 999 stays 0") << QStringList{"frmMainTop=10", "frmMainLeft=999"} << Bounds{0, 10, 800, 600};
        // A saved width of 20 leaves the right at 0 although a right of 500 is saved.
        QTest::newRow("narrow width skips right") << QStringList{"frmMainTop=10", "frmMainWidth=20", "frmMainRight=500"}
                                                  << Bounds{0, 10, 0, 600};
    }
    void savedBounds()
    {
        QFETCH(QStringList, values);
        QFETCH(Bounds, expected);
        Settings settings;
        // Each "name=value" entry is split at its first '=' and written to the FormSize section
        // that FormBounds::read reads.
        for (const QString& v : values)
            settings.writeString("FormSize", v.section('=', 0, 0), v.section('=', 1));
        QCOMPARE(FormBounds::read(settings, BoundsPrefix, QRect(0, 0, 1600, 900)), expected);
    }

    void activation_data()
    {
        QTest::addColumn<Bounds>("saved");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<Bounds>("expected");
        QTest::newRow("inside") << Bounds{20, 10, 820, 610} << true << Bounds{20, 10, 820, 610};
        // A rectangle larger than the screen is clipped to the 1600×900 area.
        QTest::newRow("beyond screen") << Bounds{-20, -10, 2000, 1000} << true << Bounds{0, 0, 1600, 900};
        // A right of 0, as the narrow-width row of savedBounds leaves it, means nothing is
        // applied, so the optional stays empty.
        QTest::newRow("no right") << Bounds{0, 10, 0, 600} << false << Bounds{};
        // Wholly off screen, the default size is centred: 1193−407 = 786 and 743−157 = 586, with
        // (1600−786)/2 = 407 and (900−586)/2 = 157.
        QTest::newRow("off screen: default centred") << Bounds{1700, 950, 2400, 1500} << true << Bounds{407, 157, 1193, 743};
    }
    void activation()
    {
        QFETCH(Bounds, saved);
        QFETCH(bool, applied);
        // The result is empty when the saved rectangle is not to be applied, and otherwise holds
        // the rectangle fitted to the area.
        const auto b = FormBounds::onActivation(saved, QRect(0, 0, 1600, 900), DefaultSize);
        QCOMPARE(b.has_value(), applied);
        if (applied)
            QTEST(*b, "expected");
    }

    // No database file: the user is asked for one; cancelling ends the program, and every later dialog
    // of the sequence returns at once without being shown. Both messages name the file looked for and
    // the command that creates it, and that command does.
    void cancelledDatabasePromptTerminates()
    {
        QTemporaryDir dir;
        // The folder of this path does not exist, and its name has a non-ASCII letter and an
        // apostrophe, so both the message text and the shell command built from it meet them.
        const QString missing = dir.filePath("Bäckerei's estimates/KELMEST.FDB");
        Settings().writeString("Database", "KelmEst", missing);
        // Answers in order: Ok to the not-found message, then an empty path from the open dialog.
        Dialogs::queueAnswer(Dialogs::Ok);
        Dialogs::queueAnswer(QString());   // the open dialog is cancelled
        TfrmMain main;
        main.FormCreate({});
        QVERIFY(applicationTerminating());
        const QStringList shown = Dialogs::shownTexts();
        // Three texts: the not-found message, the open-file dialog (whose text is the file name)
        // and the abort message.
        QCOMPARE(shown.size(), 3);
        const QString hint = "\r\rNo database file was found at " + missing + "\rTo create one there, run:\r";
        QVERIFY2(shown[0].startsWith("Database Not Found. Set path to Database 'KELMEST.FDB' before proceeding." + hint), qPrintable(shown[0]));
        QCOMPARE(shown[1], QStringLiteral("KELMEST.FDB"));
        QCOMPARE(Dialogs::shown().at(1).kind, Dialogs::Kind::OpenFile);
        QVERIFY2(shown[2].startsWith("Database Not Set. Aborting" + hint), qPrintable(shown[2]));

        // The command is the last \r-separated part of the abort message.
        const QString command = shown[2].section(u'\r', -1);
        QVERIFY2(command.startsWith(TestSupport::binDir() + "/brenvo-createdb "), qPrintable(command));
        QProcess shell;
        // Run through /bin/sh as a user would paste it, so the quoting of the path in the message
        // has to hold up in the shell and create the missing folder and file.
        shell.start("/bin/sh", {"-c", command});
        QVERIFY(shell.waitForFinished(120000));
        QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
        QVERIFY(QFileInfo(missing).size() > 0);
    }

    void chosenDatabaseIsKept()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("KELMEST.FDB");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The saved path names a file that is not there, so the prompt comes up, and the chosen
        // existing file replaces it both in the session and in the settings.
        Settings().writeString("Database", "KelmEst", dir.filePath("gone.fdb"));
        Dialogs::queueAnswer(Dialogs::Ok);
        Dialogs::queueAnswer(file);
        TfrmMain main;
        // User, password and role, in that order, as in the commandLine rows.
        main.FormCreate({"tester", "pw", "SUPERVISOR"});
        QCOMPARE(main.session().databasePath, file);
        QCOMPARE(Settings().readString("Database", "KelmEst"), file);
        QCOMPARE(main.session().sessionUser, QString("tester"));
    }

    void foldersAndOptions()
    {
        QTemporaryDir dir;
        Settings s;
        s.writeString("Database", "KelmEst", QCoreApplication::applicationFilePath());   // any existing file
        s.writeString("Default", "AutoSearch", "False");
        s.writeString("fbServer", "Protocol", "cpTCP_IP");
        TfrmMain main;
        main.FormCreate({"u"});
        const SessionState& st = main.session();
        QVERIFY(!st.autoSearchEnabled);
        // Never written to the settings, so this is its default.
        QVERIFY(st.showTakeoffTotals);
        // The settings text cpTCP_IP is read as the TcpIp protocol.
        QCOMPARE(st.serverProtocol, int(SessionState::TcpIp));
        QVERIFY(st.exportDir.endsWith("/Brenvo/Exports"));
        // After FormCreate the update-report and data folders exist on disk.
        QVERIFY(QDir(st.updateRptDir).exists());
        QVERIFY(QDir(st.dataDir).exists());
        QVERIFY(st.dataDir.endsWith("/Valdorian/Data"));
        QCOMPARE(st.reportsDir, QCoreApplication::applicationDirPath() + "/Reports");
    }

    // A fresh database and no users on the server: the built-in logon, the schema passes, no message,
    // and the saved rectangle is read.
    void startUpOnAFreshDatabase()
    {
        TestDatabase db;
        Settings s;
        s.writeString("Database", "KelmEst", db.path());
        s.writeString("FormSize", "frmMainTop", "12");
        TfrmMain main;
        // No arguments and no users on a fresh server lead to the built-in logon, here NONAME with
        // the SUPERVISOR role.
        main.FormCreate({});
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QVERIFY(!applicationTerminating());
        QCOMPARE(main.session().sessionUser, QString("NONAME"));
        QCOMPARE(main.session().sessionRole, QString("SUPERVISOR"));
        // The saved top of 12 shows that start-up got past the schema check and read the bounds.
        QCOMPARE(main.session().savedBounds.top(), 12);
    }

    // A first start (no saved rectangle) covers the work area with the whole window: its frame, title
    // bar included, stays inside the work area.
    void firstStartKeepsTheFrameInsideTheWorkArea()
    {
        TestDatabase db;
        Settings().writeString("Database", "KelmEst", db.path());
        TfrmMain main;
        main.FormCreate({});
        QVERIFY(!applicationTerminating());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Without a frame, the comparison below could not show that the title bar is counted.
        QVERIFY(main.frameGeometry() != main.geometry());   // the platform draws a frame
        // Retried, since the frame settles after the window is exposed.
        QTRY_COMPARE(main.frameGeometry(), primaryWorkArea());
    }

    // The schema check ends start-up early when the role may not read the version; the message is
    // shown once, the program goes on and the saved rectangle stays unread.
    void roleWithoutRightsEndsStartUpEarly()
    {
        TestDatabase db;
        {
            // A role NOBODY is created and committed with no rights granted, for the logon below
            // to use.
            Connection c(db.params());
            c.connect();
            c.executeImmediate("CREATE ROLE NOBODY");
            c.commit();
        }
        Settings s;
        s.writeString("Database", "KelmEst", db.path());
        s.writeString("FormSize", "frmMainTop", "12");
        TfrmMain main;
        // FormCreate runs inside runGuarded; afterwards exactly one message is expected.
        runGuarded([&] { main.FormCreate({"CLERK", "pw", "NOBODY"}); });
        const QStringList shown = Dialogs::shownTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().startsWith("You do not have the correct Authoriation."));
        QVERIFY(!applicationTerminating());
        // An empty QRect: the bounds were never read, because the check ended start-up before
        // them, although frmMainTop is saved.
        QCOMPARE(main.session().savedBounds, QRect());
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
