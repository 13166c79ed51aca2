// A call that blocks (as the database client does while another user holds a row) keeps the
// windows painted once it has taken half a second and shows the wait, while nothing else of the
// program runs: no timer, no socket's news; a short call shows nothing and lets nothing run.
#include "platform/PaintedWait.h"
#include "platform/WaitNotice.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

// A widget that counts its paintings.
class Painted : public QWidget {
public:
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// What the window thread found while a call was being waited for.
struct Seen {
    QString line;
    bool busyCursor = false;
    bool waiting = false;
    int paintsBefore = -1, paintsAfter = -1;
    int timerShots = -1;
};

// Runs `look` on the window thread, from another thread: it runs when the window thread next
// handles posted events.
void onWindowThread(const std::function<void()>& look)
{
    QMetaObject::invokeMethod(qApp, look, Qt::QueuedConnection);
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

class TestPaintedWait : public QObject {
    Q_OBJECT

    QMainWindow* m_window = nullptr;
    Painted* m_painted = nullptr;
    const QString Text = QStringLiteral("Waiting for the test ...");

private slots:
    void initTestCase()
    {
        m_window = new QMainWindow;
        m_painted = new Painted;
        m_window->setCentralWidget(m_painted);
        m_window->resize(400, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_window);
    }

    void cleanupTestCase() { delete m_window; }

    void init() { m_window->statusBar()->showMessage(QStringLiteral("Ready")); }

    // The call blocks until released; meanwhile the window thread is asked, from outside, what it
    // shows, and to paint; a timer started before the call must not fire until it has ended.
    void aLongCallKeepsTheWindowPaintedAndShowsTheWait()
    {
        int timerShots = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&timerShots] { ++timerShots; });
        timer.start(10);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        Seen seen;
        std::thread outside([&] {
            sleepMs(700);
            onWindowThread([&] {
                seen.line = m_window->statusBar()->currentMessage();
                seen.busyCursor = QGuiApplication::overrideCursor()
                                  && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
                seen.waiting = PaintedWait::waiting();
                seen.paintsBefore = m_painted->paints;
                seen.timerShots = timerShots;
                m_painted->update();
            });
            sleepMs(400);
            onWindowThread([&] { seen.paintsAfter = m_painted->paints; });
            sleepMs(300);
            release.set_value();
        });
        PaintedWait::run([released] { released.wait(); }, Text);
        const int shotsAtTheEnd = timerShots;
        outside.join();

        QVERIFY2(seen.waiting, "the window thread handled nothing while the call waited");
        QCOMPARE(seen.line, Text);
        QVERIFY(seen.busyCursor);
        QVERIFY2(seen.paintsAfter > seen.paintsBefore, "the window was not painted while the call waited");
        QCOMPARE(seen.timerShots, 0);
        QCOMPARE(shotsAtTheEnd, 0);
        // Over: the line and the cursor as they were, and the timer runs again.
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Ready"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(!PaintedWait::waiting());
        QTRY_VERIFY(timerShots > 0);
    }

    // A client that comes to a server of the program while the call waits is taken on afterwards.
    void aSocketWaitsForTheEnd()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        bool taken = false, takenDuringTheWait = false;
        connect(&server, &QTcpServer::newConnection, [&] {
            taken = true;
            takenDuringTheWait |= PaintedWait::waiting();
        });
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        std::thread outside([&] {
            sleepMs(700);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(server.serverPort());
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
            sleepMs(300);
            release.set_value();
        });
        PaintedWait::run([released] { released.wait(); }, Text);
        outside.join();
        QVERIFY(!taken);
        QTRY_VERIFY(taken);
        QVERIFY(!takenDuringTheWait);
        close(client);
    }

    // A call that ends within half a second is made as if directly: nothing posted runs meanwhile,
    // and nothing is shown.
    void aShortCallLetsNothingRun()
    {
        bool ran = false;
        onWindowThread([&ran] { ran = true; });
        PaintedWait::run([] { sleepMs(100); }, Text);
        QVERIFY(!ran);
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Ready"));
        QTRY_VERIFY(ran);
    }

    // What the call raises reaches the caller, after a short call and after a long one; the wait
    // is over then.
    void whatTheCallRaisesIsRaisedHere_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("short") << 10;
        QTest::newRow("long") << 800;
    }
    void whatTheCallRaisesIsRaisedHere()
    {
        QFETCH(int, ms);
        QString raised;
        try {
            PaintedWait::run([ms] { sleepMs(ms); throw std::runtime_error("refused"); }, Text);
        } catch (const std::runtime_error& e) {
            raised = QString::fromUtf8(e.what());
        }
        QCOMPARE(raised, QStringLiteral("refused"));
        QVERIFY(!PaintedWait::waiting());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Ready"));
    }

    // Before the main window is up (the start, the logon dialog), the wait is shown in a small window
    // of its own, with the line, for as long as the call waits; then it goes.
    void beforeTheMainWindowTheNoticeHasAWindowOfItsOwn()
    {
        m_window->hide();
        const WaitNotice::InOwnWindow start;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> found{false};
        QString shownText;
        std::thread outside([&] {
            for (int look = 0; look < 200 && !found; ++look) {
                sleepMs(50);
                onWindowThread([&] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->objectName() == QLatin1String("WaitNotice") && w->isVisible() && !found) {
                            shownText = static_cast<QLabel*>(w)->text();
                            found = true;
                        }
                });
            }
            release.set_value();
        });
        PaintedWait::run([released] { released.wait(); }, Text);
        outside.join();
        QVERIFY2(found, "no notice window was shown");
        QCOMPARE(shownText, Text);
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Ready"));
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!(w->objectName() == QLatin1String("WaitNotice") && w->isVisible()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_window);
    }

    // Work that shows a notice of its own keeps its line while one of its calls is waited for; a
    // call made while another is waited for runs at once, on the window thread.
    void aNoticeShowingAndANestedCall()
    {
        const WaitNotice own(m_window, QStringLiteral("Repricing ..."));
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        QString line;
        bool nestedOnWindowThread = false;
        std::thread outside([&] {
            sleepMs(700);
            onWindowThread([&] {
                line = m_window->statusBar()->currentMessage();
                PaintedWait::run([&] { nestedOnWindowThread = QThread::currentThread() == qApp->thread(); }, Text);
            });
            sleepMs(300);
            release.set_value();
        });
        PaintedWait::run([released] { released.wait(); }, Text);
        outside.join();
        QCOMPARE(line, QStringLiteral("Repricing ..."));
        QVERIFY(nestedOnWindowThread);
    }

    // What is asked to run after the wait (the end of the program on a signal) waits for the
    // call's end and for the event loop.
    void afterTheWait()
    {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> callEnded{false};
        bool ranBeforeTheEnd = false, ran = false;
        std::thread outside([&] {
            sleepMs(700);
            onWindowThread([&] {
                PaintedWait::afterWait([&] {
                    ran = true;
                    ranBeforeTheEnd = !callEnded;
                });
            });
            sleepMs(300);
            release.set_value();
        });
        PaintedWait::run([&] { released.wait(); callEnded = true; }, Text);
        outside.join();
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
        QVERIFY(!ranBeforeTheEnd);
    }
};

QTEST_MAIN(TestPaintedWait)
#include "test_painted_wait.moc"
