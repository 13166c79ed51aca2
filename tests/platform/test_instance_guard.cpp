#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The guard is checked across real processes: a probe program registers itself, and later starts of
// the same or another program file show what the guard decides.
class TestInstanceGuard : public QObject {
    Q_OBJECT

    QString probe() const { return TestSupport::binDir() + "/guard_probe"; }

    static void startRegistered(QProcess& p, const QString& program, const QStringList& arguments = {})
    {
        p.start(program, arguments);
        QVERIFY(p.waitForStarted());
        QByteArray out;
        while (!out.contains("registered") && p.waitForReadyRead(10000))
            out += p.readAllStandardOutput();
        QVERIFY2(out.contains("registered"), out.constData());
        QCOMPARE(p.state(), QProcess::Running);
    }

    static int runOnce(const QString& program, QByteArray* output = nullptr, QByteArray* errors = nullptr,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program);
        p.waitForFinished(10000);
        if (output) *output = p.readAllStandardOutput();
        if (errors) *errors = p.readAllStandardError();
        return p.state() == QProcess::NotRunning ? p.exitCode() : -1;
    }

    static QByteArray waitForOutput(QProcess& p, const QByteArray& what)
    {
        QByteArray out;
        while (!out.contains(what) && p.waitForReadyRead(10000))
            out += p.readAllStandardOutput();
        return out;
    }

    static void stop(QProcess& p)
    {
        p.kill();
        p.waitForFinished();
    }

private slots:
    void secondStartRaisesFirstAndEnds()
    {
        QProcess first;
        startRegistered(first, probe());
        QByteArray out;
        QCOMPARE(runOnce(probe(), &out), 3);
        QVERIFY(out.contains("previous"));
        QVERIFY(first.waitForReadyRead(10000));
        QVERIFY(first.readAllStandardOutput().contains("raised"));
        stop(first);
    }

    void copyInAnotherFolderRunsSeparately()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath("guard_probe");
        QVERIFY(QFile::copy(probe(), copy));
        QFile::setPermissions(copy, QFile::permissions(probe()));
        QProcess first;
        startRegistered(first, probe());
        QProcess second;
        startRegistered(second, copy);
        stop(second);
        stop(first);
    }

    // A job started by cron has no runtime folder: it finds the same guard all the same, and prints
    // nothing when all is well.
    void startWithoutRuntimeFolderFindsTheGuardQuietly()
    {
        QProcess first;
        startRegistered(first, probe());
        QProcessEnvironment cron = QProcessEnvironment::systemEnvironment();
        cron.remove("XDG_RUNTIME_DIR");
        QByteArray out, errors;
        QCOMPARE(runOnce(probe(), &out, &errors, cron), 3);
        QVERIFY(out.contains("previous"));
        QCOMPARE(errors, QByteArray());
        stop(first);
    }

    // Restoring a minimised maximised window keeps it maximised.
    void restoredWindowKeepsItsState()
    {
        QProcess first;
        startRegistered(first, probe(), {"maximised"});
        QCOMPARE(runOnce(probe()), 3);
        const QByteArray out = waitForOutput(first, "raised");
        QVERIFY2(out.contains("raised maximised"), out.constData());
        stop(first);
    }

    // A second start while a modal dialog stands before a hidden main window (the logon during
    // start-up) brings that dialog back.
    void secondStartRaisesTheModalDialog()
    {
        QProcess first;
        startRegistered(first, probe(), {"modal"});
        QCOMPARE(runOnce(probe()), 3);
        const QByteArray out = waitForOutput(first, "dialog raised");
        QVERIFY2(out.contains("dialog raised"), out.constData());
        stop(first);
    }

    void guardOfKilledInstanceDoesNotBlock()
    {
        QProcess first;
        startRegistered(first, probe());
        stop(first);   // SIGKILL: no clean-up runs
        QProcess again;
        startRegistered(again, probe());
        stop(again);
    }
};

QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "test_instance_guard.moc"
