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

    static void startRegistered(QProcess& p, const QString& program)
    {
        p.start(program);
        QVERIFY(p.waitForStarted());
        QByteArray out;
        while (!out.contains("registered") && p.waitForReadyRead(10000))
            out += p.readAllStandardOutput();
        QVERIFY2(out.contains("registered"), out.constData());
        QCOMPARE(p.state(), QProcess::Running);
    }

    static int runOnce(const QString& program, QByteArray* output = nullptr)
    {
        QProcess p;
        p.start(program);
        p.waitForFinished(10000);
        if (output) *output = p.readAllStandardOutput();
        return p.state() == QProcess::NotRunning ? p.exitCode() : -1;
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
