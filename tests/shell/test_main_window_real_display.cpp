#include "RealDisplay.h"
#include "TestDatabase.h"
#include "TestSupport.h"

#include "platform/InstanceGuard.h"
#include "platform/Settings.h"
#include "shell/TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Whether a window titled exactly title is shown on the display.
bool windowShown(const QString& title)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                             u'^' + QRegularExpression::escape(title) + u'$'});
    search.waitForFinished(5000);
    return !search.readAllStandardOutput().trimmed().isEmpty();
}

}

// The main window under a real window manager, where activation follows every modal box and every
// window brought to the front (a second start of the program brings the first one forward).
class TestMainWindowRealDisplay : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::clearSettings(); }

    // Each activation puts a normal window back to its start-up rectangle; a maximised one stays
    // maximised, after a modal box and after another window was in front.
    void activationKeepsMaximisedWindows_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }

    void activationKeepsMaximisedWindows()
    {
        QFETCH(bool, maximised);
        TfrmMain main;
        const QRect saved(60, 70, 500, 400);
        main.session().savedBounds = saved;
        maximised ? main.showMaximized() : main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        RealInput::settle(300);
        QCOMPARE(main.isMaximized(), maximised);
        const QRect before = main.geometry();
        if (!maximised) {
            QCOMPARE(main.size(), saved.size());
            main.resize(300, 200);   // moved by the user: snaps back at the next activation
        }

        RealInput::whenModal([](QWidget*) { RealInput::tap("Return"); });
        main.findChild<QAction*>("ActionAbout")->trigger();
        QTRY_VERIFY(QApplication::activeWindow() == &main);
        RealInput::settle(300);
        QCOMPARE(main.isMaximized(), maximised);
        QCOMPARE(main.geometry(), before);

        QWidget other;
        other.resize(200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        RealInput::settle(300);
        QCOMPARE(main.isMaximized(), maximised);
        QCOMPARE(main.geometry(), before);
    }

    // A maximised window that was minimised comes back maximised when a second start of the program
    // brings it forward, after the About box, every time. While it is minimised and restored the
    // window system reports states it never had: for a moment neither minimised nor maximised, or
    // minimised without its maximised state.
    void maximisedWindowBroughtBackBySecondStartStaysMaximised()
    {
        QVERIFY(!IsPreviousInstance(1));
        TfrmMain main;
        setInstanceWindow(&main);
        main.session().savedBounds = QRect(60, 70, 500, 400);
        main.showMaximized();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        RealInput::settle(300);
        QVERIFY(main.isMaximized());
        const QRect maximised = main.geometry();
        for (int round = 1; round <= 8; ++round) {
            RealInput::whenModal([](QWidget*) { RealInput::tap("Return"); });
            main.findChild<QAction*>("ActionAbout")->trigger();
            QTRY_VERIFY(QApplication::activeWindow() == &main);
            main.showMinimized();
            QTRY_VERIFY(main.isMinimized());
            RealInput::settle(200);
            QVERIFY(askRunningInstanceToRaise());
            QTRY_VERIFY(QApplication::activeWindow() == &main);
            RealInput::settle(400);
            QTRY_VERIFY2(main.isMaximized() && main.geometry() == maximised, qPrintable(QStringLiteral("round %1").arg(round)));
        }
        releaseInstance();
    }

    // Started with next to nothing in its environment (no LANG: the C locale, an ASCII character set),
    // Brenvo opens a database in a folder whose name has other characters: the main window comes up,
    // and no error box.
    void startsOnNonAsciiPathWithoutUtf8Locale()
    {
        const TestDatabase created;
        const QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Bäckerei Zoë"));
        QVERIFY(QDir().mkpath(folder));
        const QString database = folder + QStringLiteral("/KELMEST.FDB");
        QVERIFY(QFile::copy(created.path(), database));
        const QString home = dir.filePath(QStringLiteral("home"));
        Settings(home + QStringLiteral("/.config/Valdorian/Brenvale.ini")).writeString("Database", "KelmEst", database);

        QProcessEnvironment bare;
        bare.insert(QStringLiteral("HOME"), home);
        bare.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        bare.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        QProcess brenvo;
        brenvo.setProcessEnvironment(bare);
        brenvo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        brenvo.start(TestSupport::binDir() + QStringLiteral("/brenvo"), {});
        QVERIFY(brenvo.waitForStarted());
        const auto outcome = [] { return windowShown(QStringLiteral("Valdorian Brenvale")) || windowShown(QStringLiteral("Error")); };
        QTRY_VERIFY_WITH_TIMEOUT(outcome(), 30000);
        const bool refused = windowShown(QStringLiteral("Error"));
        ::kill(pid_t(brenvo.processId()), SIGTERM);   // our own child, by its id
        if (!brenvo.waitForFinished(20000)) {
            brenvo.kill();
            brenvo.waitForFinished();
        }
        QVERIFY2(!refused, "an error box instead of the main window");
    }
};

BRENVO_REAL_DISPLAY_MAIN(TestMainWindowRealDisplay)
#include "test_main_window_real_display.moc"
