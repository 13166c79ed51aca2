// An ordinary Unix user who is not in the group "firebird" cannot use the embedded engine: the
// programs say why and what to do. Needs root to create that user; skipped otherwise.
#include "TestDatabase.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestOrdinaryUser : public QObject {
    Q_OBJECT

    QString m_user;

    static int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (output)
            *output = p.readAll();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("Creating a second Unix user needs root.");
        // The engine's lock folder exists (made by an engine run as root), as on any used machine.
        TestDatabase existing;
        m_user = QStringLiteral("brenvo%1").arg(QCoreApplication::applicationPid());
        QByteArray out;
        QVERIFY2(run(QStringLiteral("useradd"), {"--no-create-home", "--shell", "/usr/sbin/nologin", m_user}, &out) == 0,
                 out.constData());
    }

    void cleanupTestCase()
    {
        if (!m_user.isEmpty())
            run(QStringLiteral("userdel"), {m_user});
    }

    void userOutsideTheGroupIsToldCauseAndFix()
    {
        QTemporaryDir home;
        QVERIFY(run(QStringLiteral("chown"), {m_user, home.path()}) == 0);
        QByteArray out;
        const int rc = run(QStringLiteral("runuser"),
                           {"-u", m_user, "--", "env", "HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/config",
                            "XDG_DATA_HOME=" + home.path() + "/data", "FIREBIRD=" + TestSupport::binDir() + "/firebird",
                            TestSupport::binDir() + "/brenvo-createdb", home.path() + "/KELMEST.FDB"},
                           &out);
        QCOMPARE(rc, 1);
        QVERIFY2(out.contains(QStringLiteral("the user %1 is not a member of the group \"firebird\"").arg(m_user).toUtf8()),
                 out.constData());
        QVERIFY2(out.contains(QStringLiteral("sudo adduser %1 firebird").arg(m_user).toUtf8()), out.constData());
        QVERIFY(out.contains("log out and log in again"));
    }
};

QTEST_GUILESS_MAIN(TestOrdinaryUser)
#include "test_ordinary_user.moc"
