// The dbminder program itself: the unattended backup with and without a display, and a second start.
#include "DbMinderTestSupport.h"
#include "RealDisplay.h"
#include "TestSupport.h"
#include "platform/FirebirdEnvironment.h"
#include "platform/InstanceGuard.h"
#include "platform/Scramble.h"
#include "platform/Settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

using namespace DbMinderTest;

namespace {

struct Run {
    int exitCode = -1;
    bool ended = false;
    QString errors;
};

QString program()
{
    return TestSupport::binDir() + QStringLiteral("/dbminder");
}

// The environment of a job started by cron: no display of any kind.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

Run runProgram(const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program(), arguments);
    Run run;
    if (!p.waitForStarted())
        return run;
    p.closeWriteChannel();
    run.ended = p.waitForFinished(120000);
    if (!run.ended) {
        p.kill();
        p.waitForFinished();
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

} // namespace

class TestDbMinderProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void unattendedWithoutDisplayBacksUpAndMails();
    void unattendedWithoutDisplayReportsFailure();
    void refusedNotificationToldWithTheServersReply();
    void unattendedWithUnreachableDisplayRunsWithoutWindow_data();
    void unattendedWithUnreachableDisplayRunsWithoutWindow();
    void unattendedWithDisplayBacksUpAndCloses();
    void cronEnvironmentBacksUpNonAsciiPaths();
    void windowWithoutGbakEndsTheRunWithoutABox_data();
    void windowWithoutGbakEndsTheRunWithoutABox();
    void passwordToUnverifiedServerIsLogged();
    void secondStartEnds();
    void backupFolderMustBeWritable_data();
    void backupFolderMustBeWritable();
    void serviceOptionIsRefusedWithoutABox();
    void userOutsideTheFirebirdGroupIsToldCauseAndFix();

private:
    void storeSettings(const QString& database, const QString& backup);
    // Notification on, through the listener on port as "mailer" with AUTH LOGIN.
    void storeMailSettings(int port);
    // A home of the user's own holding a database and settings naming it and backup; returns it.
    QString homeFor(const SecondUser& user, const QString& backup);
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDbMinderProgram::initTestCase()
{
    setupFirebirdEnvironment();   // the program started here inherits it
    QVERIFY2(QFile::exists(program()), qPrintable(program()));
}

void TestDbMinderProgram::init()
{
    TestSupport::clearSettings();
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestDbMinderProgram::storeSettings(const QString& database, const QString& backup)
{
    Settings s;
    s.writeString("Database", "KelmEst", database);
    s.writeString("gbak", "BackupPath", backup);
    s.writeString("gbak", "RestoreType", "1");
}

void TestDbMinderProgram::storeMailSettings(int port)
{
    Settings s;
    s.writeString("EmailSettings", "Host", "127.0.0.1");
    s.writeString("EmailSettings", "Port", QString::number(port));
    s.writeString("EmailSettings", "SenderAddress", "backup@example.com");
    s.writeString("EmailSettings", "ReceipientAddress", "it@example.com");
    s.writeString("EmailSettings", "EmailNotification", "1");
    s.writeString("EmailSettings", "UserID", "mailer");
    s.writeString("EmailSettings", "SMTPPW", ScrambleText("secret"));
    s.writeString("EmailSettings", "AuthenticationScheme", "1");
}

void TestDbMinderProgram::unattendedWithoutDisplayBacksUpAndMails()
{
    SmtpListener listener;
    QVERIFY(listener.start());
    const QString db = path(QStringLiteral("KELMEST.FDB"));
    createDatabase(db, 5);
    storeSettings(db, path(QStringLiteral("KELMEST.FBK")));
    storeMailSettings(listener.port());
    const Run run = runProgram({QStringLiteral("backup")}, withoutDisplay());
    QVERIFY(run.ended);
    QCOMPARE(run.exitCode, 0);
    // The listener offers no encryption: the password went in the clear, and the job's log says so,
    // and nothing else.
    QCOMPARE(run.errors, QStringLiteral("dbminder: Notification Complete (the SMTP password was sent unencrypted: the server offered no encryption)\n"));
    QVERIFY(QFileInfo(path(QStringLiteral("KELMEST.FBK"))).size() > 0);

    // The report of the run is remembered for the Open button, and mailed with the notice.
    const QString status = Settings().readString("gbak", "StatusMsgFile");
    QVERIFY2(status.startsWith(path(QStringLiteral("KELMEST gbakStatus "))) && QFile::exists(status), qPrintable(status));
    QCOMPARE(Settings().readString("gbak", "RestoreType"), QStringLiteral("1"));
    QVERIFY(listener.waitFor(1));
    const ReceivedMail mail = listener.received().first();
    QVERIFY(mail.parts.at(0).payload.startsWith("Gbak Reported a successful backup"));
    QCOMPARE(mail.parts.size(), 3);

    // A second run straight after (often within the same second) gets a report of its own.
    QCOMPARE(runProgram({QStringLiteral("backup")}, withoutDisplay()).exitCode, 0);
    QVERIFY(Settings().readString("gbak", "StatusMsgFile") != status);
    QVERIFY(listener.waitFor(2));
    QCOMPARE(countRows(db), 5);
}

void TestDbMinderProgram::unattendedWithoutDisplayReportsFailure()
{
    storeSettings(path(QStringLiteral("MISSING.FDB")), path(QStringLiteral("MISSING.FBK")));
    const Run run = runProgram({QStringLiteral("Backup")}, withoutDisplay());
    QVERIFY(run.ended);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(QStringLiteral("Backup Failed")), qPrintable(run.errors));
    // gbak's own reason and where its report is, for whoever reads the job's log.
    QVERIFY2(run.errors.contains(QStringLiteral("dbminder: I/O error during \"open\" operation for file \"%1\"").arg(path(QStringLiteral("MISSING.FDB")))),
             qPrintable(run.errors));
    QVERIFY2(run.errors.contains(QStringLiteral("dbminder: gbak's report: ") + path(QStringLiteral("MISSING gbakStatus "))), qPrintable(run.errors));
    QVERIFY(!QFile::exists(path(QStringLiteral("MISSING.FBK"))));

    // A backup that cannot even start (no backup file named) fails the same way.
    storeSettings(path(QStringLiteral("MISSING.FDB")), QStringLiteral("Unknown path to KELMEST.FBK"));
    const Run notSet = runProgram({QStringLiteral("backup")}, withoutDisplay());
    QCOMPARE(notSet.exitCode, 1);
    QVERIFY2(notSet.errors.contains(QStringLiteral("Restore Path and File Name Not Set!")), qPrintable(notSet.errors));
}

// A mail server that refuses the report at the end of the message: the backup stands, and the job's
// log gives the server's code and words.
void TestDbMinderProgram::refusedNotificationToldWithTheServersReply()
{
    SmtpListener listener;
    listener.refuse(QStringLiteral("DATA"), QStringLiteral("554 5.7.1 Message refused by policy"));
    QVERIFY(listener.start());
    const QString db = path(QStringLiteral("REFUSED.FDB"));
    createDatabase(db, 1);
    storeSettings(db, path(QStringLiteral("REFUSED.FBK")));
    storeMailSettings(listener.port());
    const Run run = runProgram({QStringLiteral("backup")}, withoutDisplay());
    QVERIFY(run.ended);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.errors, QStringLiteral("dbminder: Notification Failed: The mail server answered \"554 5.7.1 Message refused by policy\""
                                        " (the SMTP password was sent unencrypted: the server offered no encryption)\n"));
    QVERIFY(QFileInfo(path(QStringLiteral("REFUSED.FBK"))).size() > 0);
    QVERIFY(listener.received().isEmpty());
}

// A crontab that exports the DISPLAY of a session that has ended: the same backup runs, without a
// window, and the program ends with its outcome.
void TestDbMinderProgram::unattendedWithUnreachableDisplayRunsWithoutWindow_data()
{
    QTest::addColumn<QString>("display");
    QTest::newRow("unset") << QString();
    QTest::newRow("naming no server") << QStringLiteral(":");   // a display number with no server behind it
    QTest::newRow("server that never answers") << QStringLiteral("stopped");
}

void TestDbMinderProgram::unattendedWithUnreachableDisplayRunsWithoutWindow()
{
    QFETCH(QString, display);
    StoppedDisplay stopped;
    if (display == QLatin1String("stopped")) {
        QVERIFY2(stopped.start(), "Xvfb did not start");
        display = stopped.name();
    } else if (display == QLatin1String(":")) {
        int number = 90;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            ++number;
        display = QStringLiteral(":%1").arg(number);
    }
    const QString db = path(QStringLiteral("CRON.FDB"));
    createDatabase(db, 3);
    storeSettings(db, path(QStringLiteral("CRON.FBK")));
    QProcessEnvironment env = withoutDisplay();
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    const Run run = runProgram({QStringLiteral("backup")}, env);
    QVERIFY2(run.ended, "the program ended by itself");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.errors, QString());   // cron mails whatever a job prints: a good run prints nothing
    QVERIFY(QFileInfo(path(QStringLiteral("CRON.FBK"))).size() > 0);
    QVERIFY(QFile::exists(Settings().readString("gbak", "StatusMsgFile")));

    // And a failing one says so, with its status.
    storeSettings(path(QStringLiteral("MISSING.FDB")), path(QStringLiteral("MISSING.FBK")));
    const Run failed = runProgram({QStringLiteral("backup")}, env);
    QCOMPARE(failed.exitCode, 1);
    QVERIFY2(failed.errors.contains(QStringLiteral("Backup Failed")), qPrintable(failed.errors));
}

void TestDbMinderProgram::unattendedWithDisplayBacksUpAndCloses()
{
    const QString db = path(QStringLiteral("SHOWN.FDB"));
    createDatabase(db, 2);
    storeSettings(db, path(QStringLiteral("SHOWN.FBK")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Run run = runProgram({QStringLiteral("BACKUP")}, env);
    QVERIFY2(run.ended, "the window closes by itself after the backup");
    QCOMPARE(run.exitCode, 0);
    // Nothing of the program's own (the offscreen platform itself remarks on the window).
    QVERIFY2(!run.errors.contains(QStringLiteral("dbminder:")), qPrintable(run.errors));
    QVERIFY(QFileInfo(path(QStringLiteral("SHOWN.FBK"))).size() > 0);
    QVERIFY(QFile::exists(Settings().readString("gbak", "StatusMsgFile")));
}

// cron starts a job with next to nothing in its environment: no LANG, so the C locale and its ASCII
// character set. A database and a backup in a folder whose name has other characters are backed up
// all the same, silently.
void TestDbMinderProgram::cronEnvironmentBacksUpNonAsciiPaths()
{
    const QString folder = path(QStringLiteral("Bäckerei Zoë"));
    QVERIFY(QDir().mkpath(folder));
    const QString db = folder + QStringLiteral("/KELMEST.FDB");
    const QString backup = folder + QStringLiteral("/Sicherung März.FBK");
    createDatabase(db, 4);
    const QString home = path(QStringLiteral("home"));
    Settings settings(home + QStringLiteral("/.config/Valdorian/Brenvale.ini"));
    settings.writeString("Database", "KelmEst", db);
    settings.writeString("gbak", "BackupPath", backup);

    QProcessEnvironment cron;
    cron.insert(QStringLiteral("HOME"), home);
    cron.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    const Run run = runProgram({QStringLiteral("backup")}, cron);
    QVERIFY(run.ended);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QVERIFY2(!run.errors.contains(QStringLiteral("dbminder:")), qPrintable(run.errors));
    QVERIFY(QFileInfo(backup).size() > 0);
    QVERIFY(QFile::exists(settings.readString("gbak", "StatusMsgFile")));
}

void TestDbMinderProgram::windowWithoutGbakEndsTheRunWithoutABox_data()
{
    QTest::addColumn<bool>("realDisplay");
    QTest::newRow("offscreen window") << false;
    QTest::newRow("window under a window manager") << true;
}

// A run with a window finds no gbak: the refusal goes to the job's log, the window closes and the
// run fails, rather than a box waiting for an answer while every later run is refused as "already
// running".
void TestDbMinderProgram::windowWithoutGbakEndsTheRunWithoutABox()
{
    QFETCH(bool, realDisplay);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    std::unique_ptr<RealDisplay> display;
    if (realDisplay) {
        display = std::make_unique<RealDisplay>();
        qputenv("DISPLAY", savedDisplay);   // for this test's child only
        qputenv("QT_QPA_PLATFORM", savedPlatform);
        QVERIFY2(display->started(), qPrintable(display->failure()));
        env.insert(QStringLiteral("DISPLAY"), display->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    const QString db = path(QStringLiteral("NOGBAK.FDB"));
    createDatabase(db, 1);
    storeSettings(db, path(QStringLiteral("NOGBAK.FBK")));
    env.insert(QStringLiteral("PATH"), m_dir->path());   // gbak is nowhere on it
    const Run run = runProgram({QStringLiteral("backup")}, env);
    QVERIFY2(run.ended, "the run waited on a box");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(QStringLiteral("dbminder: gbak not found\n")), qPrintable(run.errors));
    QVERIFY(!QFile::exists(path(QStringLiteral("NOGBAK.FBK"))));
}

// The mail server offers STARTTLS with a certificate nobody signed: the report goes encrypted, and
// the job's log says that the password went to a server that could not be verified.
void TestDbMinderProgram::passwordToUnverifiedServerIsLogged()
{
    SmtpListener listener;
    QVERIFY(listener.start(QStringLiteral("mailer"), QStringLiteral("secret"), SmtpListener::Encryption::StartTls));
    const QString db = path(QStringLiteral("TLS.FDB"));
    createDatabase(db, 1);
    storeSettings(db, path(QStringLiteral("TLS.FBK")));
    storeMailSettings(listener.port());
    const Run run = runProgram({QStringLiteral("backup")}, withoutDisplay());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.errors, QStringLiteral("dbminder: Notification Complete (the SMTP password was sent to a server whose certificate could not be verified)\n"));
    QVERIFY(listener.waitFor(1));
    QVERIFY(listener.received().first().tls);
}

void TestDbMinderProgram::secondStartEnds()
{
    storeSettings(path(QStringLiteral("X.FDB")), path(QStringLiteral("X.FBK")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program(), {});
    QVERIFY(first.waitForStarted());

    // Registered once its lock is in the guard's folder.
    const QDir runtime(instanceGuardFolder());
    const QDeadlineTimer deadline(60000);
    while (runtime.entryList({QStringLiteral("dbminder-*.lock")}).isEmpty() && !deadline.hasExpired())
        QTest::qWait(50);
    QVERIFY(!runtime.entryList({QStringLiteral("dbminder-*.lock")}).isEmpty());

    const Run backup = runProgram({QStringLiteral("backup")}, withoutDisplay());
    QCOMPARE(backup.exitCode, 1);
    QVERIFY2(backup.errors.contains(QStringLiteral("already running")), qPrintable(backup.errors));
    QVERIFY(!QFile::exists(path(QStringLiteral("X.FBK"))));

    const Run plain = runProgram({}, env);
    QVERIFY(plain.ended);
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();   // our own process, by its id
    if (!first.waitForFinished(30000)) {
        first.kill();
        first.waitForFinished();
    }
}

QString TestDbMinderProgram::homeFor(const SecondUser& user, const QString& backup)
{
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    const QString home = path(QStringLiteral("home"));
    for (const char* folder : {"config", "data", "runtime"})
        QDir().mkpath(home + u'/' + QLatin1String(folder));
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString db = home + QStringLiteral("/KELMEST.FDB");
    createDatabase(db, 2);
    Settings settings(home + QStringLiteral("/config/Valdorian/Brenvale.ini"));
    settings.writeString("Database", "KelmEst", db);
    settings.writeString("gbak", "BackupPath", backup);
    if (!user.give(home))
        return {};
    return home;
}

void TestDbMinderProgram::backupFolderMustBeWritable_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::newRow("without a display") << QStringList();
    QTest::newRow("in a window") << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen")};
}

// The backup file is the user's, its folder is not: the interim file cannot be made there. The user
// is told so, and why, before anything runs, with no box that nobody would answer; the run ends by
// itself and the last good backup stays.
void TestDbMinderProgram::backupFolderMustBeWritable()
{
    QFETCH(QStringList, environment);
    const SecondUser user(true);
    if (!user.valid())
        QSKIP("A second Unix user can only be made by root.");
    const QString locked = path(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::ExeOther);
    const QString backup = locked + QStringLiteral("/KELMEST.FBK");
    {
        QFile old(backup);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the last good backup");
    }
    QVERIFY(user.give(backup));
    const QString home = homeFor(user, backup);
    QVERIFY(!home.isEmpty());

    QString errors;
    QCOMPARE(user.run(program(), {QStringLiteral("backup")}, home, &errors, environment), 1);
    QVERIFY2(errors.contains(QStringLiteral("dbminder: The folder \"%1\" must be writable to back up into it: the new backup is "
                                              "written there under another name first and replaces \"KELMEST.FBK\" only once it "
                                              "is complete").arg(locked)),
             qPrintable(errors));
    QFile old(backup);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the last good backup"));
}

// The hidden Service option is refused for a backup with its reason; in an unattended run that says
// so on standard error instead of waiting on a box, and the backup goes on without the option.
void TestDbMinderProgram::serviceOptionIsRefusedWithoutABox()
{
    const QString db = path(QStringLiteral("SERVICE.FDB"));
    createDatabase(db, 1);
    storeSettings(db, path(QStringLiteral("SERVICE.FBK")));
    Settings().writeString("gbak", "UseService", "1");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Run run = runProgram({QStringLiteral("backup")}, env);
    QVERIFY2(run.ended, "the window closes by itself after the backup");
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.errors.contains(QStringLiteral("dbminder: You can not use the Service option")), qPrintable(run.errors));
    QVERIFY(QFileInfo(path(QStringLiteral("SERVICE.FBK"))).size() > 0);
}

// Brenvo and brenvo-createdb explain the engine's bare "Permission denied" on its lock folder; so
// does DbMinder, on standard error as beneath its status.
void TestDbMinderProgram::userOutsideTheFirebirdGroupIsToldCauseAndFix()
{
    const SecondUser user(false);
    if (!user.valid())
        QSKIP("A second Unix user can only be made by root.");
    const QString home = homeFor(user, path(QStringLiteral("home/KELMEST.FBK")));
    QVERIFY(!home.isEmpty());
    QString errors;
    QCOMPARE(user.run(program(), {QStringLiteral("backup")}, home, &errors), 1);
    QVERIFY2(errors.contains(QStringLiteral("dbminder: Backup Failed\n")), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("the user %1 is not a member of the group \"firebird\"").arg(user.name())), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("sudo adduser %1 firebird").arg(user.name())), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("log out and log in again")), qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestDbMinderProgram)
#include "test_dbminder_program.moc"
