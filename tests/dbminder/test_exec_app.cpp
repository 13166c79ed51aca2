// The program launcher: start, wait while events keep flowing, exit codes, environment, failures.
#include "dbminder/TOvExecApp.h"

#include <QTimer>
#include <QtTest>

class TestExecApp : public QObject {
    Q_OBJECT
private slots:
    void startAndExitCode_data();
    void startAndExitCode();
    void noProgramNamed();
    void programThatCannotStart();
    void withoutWaitReturnsAtOnce();
    void eventsFlowWhileWaiting();
    void environmentSetAndRemoved();
    void showCommands();
    void commandLineForDisplay();
};

void TestExecApp::startAndExitCode_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("success") << QStringLiteral("exit 0") << 0;
    QTest::newRow("failure code") << QStringLiteral("exit 3") << 3;
    // Ended by a signal: no exit code can be read, which is no success either.
    QTest::newRow("killed by a signal") << QStringLiteral("kill -9 $$") << int(TOvExecApp::NoExitCode);
}

void TestExecApp::startAndExitCode()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    TOvExecApp app;
    app.ApplicationName = QStringLiteral("/bin/sh");
    app.Arguments = {QStringLiteral("-c"), script};
    app.Wait = true;
    QVERIFY(app.StartProgram());
    QCOMPARE(app.error(), int(TOvExecApp::Started));
    QCOMPARE(app.exitCode(), exitCode);
    QVERIFY(!app.running());
}

void TestExecApp::noProgramNamed()
{
    TOvExecApp app;
    app.Wait = true;
    QVERIFY(!app.StartProgram());
    QCOMPARE(app.error(), int(TOvExecApp::NoProgramNamed));
    QCOMPARE(app.exitCode(), int(TOvExecApp::NoExitCode));
}

void TestExecApp::programThatCannotStart()
{
    TOvExecApp app;
    app.ApplicationName = QStringLiteral("/nonexistent/program");
    app.Wait = true;
    QVERIFY(!app.StartProgram());
    QCOMPARE(app.error(), int(TOvExecApp::FailedToStart));
    QCOMPARE(app.exitCode(), int(TOvExecApp::NoExitCode));
}

void TestExecApp::withoutWaitReturnsAtOnce()
{
    TOvExecApp app;
    app.ApplicationName = QStringLiteral("/bin/sh");
    app.Arguments = {QStringLiteral("-c"), QStringLiteral("read line; exit 4")};   // runs until told
    QVERIFY(app.StartProgram());
    QCOMPARE(app.exitCode(), int(TOvExecApp::NoExitCode));
    // Its input is closed at the start, so it ends by itself; a second start waits for that.
    app.WaitForExit();
    QCOMPARE(app.exitCode(), 4);

    // exec: the program itself sleeps, so no orphaned child keeps the test run's output open once it is killed.
    app.Arguments = {QStringLiteral("-c"), QStringLiteral("exec sleep 30")};
    QVERIFY(app.StartProgram());
    QVERIFY(app.running());
    QVERIFY(!app.StartProgram());          // still running: nothing more is started
    app.KillProcess();
    QVERIFY(!app.running());
}

void TestExecApp::eventsFlowWhileWaiting()
{
    TOvExecApp app;
    app.ApplicationName = QStringLiteral("/bin/sh");
    // The program ends only once a timer of ours has fired, i.e. once events were processed meanwhile.
    QTemporaryDir dir;
    const QString flag = dir.filePath(QStringLiteral("go"));
    app.Arguments = {QStringLiteral("-c"), QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done; exit 0").arg(flag)};
    app.Wait = true;
    bool fired = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        QFile f(flag);
        f.open(QIODevice::WriteOnly);
    });
    QVERIFY(app.StartProgram());
    QVERIFY(fired);
    QCOMPARE(app.exitCode(), 0);
}

void TestExecApp::environmentSetAndRemoved()
{
    qputenv("DBMINDER_TEST_REMOVED", "present");
    TOvExecApp app;
    app.ApplicationName = QStringLiteral("/bin/sh");
    app.Arguments = {QStringLiteral("-c"),
                     QStringLiteral("[ \"$DBMINDER_TEST_SET\" = 'a b' ] && [ -z \"${DBMINDER_TEST_REMOVED+x}\" ] && [ -n \"$PATH\" ]")};
    app.Environment = {{QStringLiteral("DBMINDER_TEST_SET"), QStringLiteral("a b")},
                       {QStringLiteral("DBMINDER_TEST_REMOVED"), QString()}};
    app.Wait = true;
    QVERIFY(app.StartProgram());
    QCOMPARE(app.exitCode(), 0);
    qunsetenv("DBMINDER_TEST_REMOVED");
}

void TestExecApp::showCommands()
{
    TOvExecApp app;
    const QList<QPair<TShow, int>> table = {
        {TShow::SHOW, 5}, {TShow::HIDE, 0}, {TShow::MAXIMIZE, 3}, {TShow::MINIMIZE, 6}, {TShow::RESTORE, 9},
        {TShow::SHOWDEFAULT, 10}, {TShow::SHOWMAXIMIZED, 3}, {TShow::SHOWMINIMIZED, 2}, {TShow::SHOWMINNOACTIVE, 7},
        {TShow::SHOWNA, 8}, {TShow::SHOWNOACTIVATE, 4}, {TShow::SHOWNORMAL, 1}};
    for (const auto& [show, command] : table) {
        app.setShowWindow(show);
        QCOMPARE(app.showWindow(), show);
        QCOMPARE(app.showCommand(), command);
    }
}

void TestExecApp::commandLineForDisplay()
{
    TOvExecApp app;
    app.ApplicationName = QStringLiteral("/usr/bin/gbak");
    QCOMPARE(app.commandLine(), QStringLiteral("/usr/bin/gbak"));
    app.Arguments = {QStringLiteral("-b"), QStringLiteral("x")};
    QCOMPARE(app.commandLine(), QStringLiteral("/usr/bin/gbak -b x"));
}

QTEST_GUILESS_MAIN(TestExecApp)
#include "test_exec_app.moc"
