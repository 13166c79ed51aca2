// Under a real window manager: what the user does while a call is waited for (typing into a box,
// going to another window, closing it) reaches the program only once the call has ended, so no
// handler of the program runs in the middle of the call; then it all arrives, typed text in order.
#include "RealDisplay.h"

#include "platform/PaintedWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

// Records, for each handler of interest, whether it ran and whether a call was being waited for
// then.
struct Handled {
    bool ran = false;
    bool duringTheWait = false;
    void now()
    {
        ran = true;
        duringTheWait |= PaintedWait::waiting();
    }
};

class Watched : public QWidget {
public:
    Handled activated, closed;

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ActivationChange && isActiveWindow())
            activated.now();
        QWidget::changeEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        closed.now();
        QWidget::closeEvent(event);
    }
};

class KeysSeen : public QObject {
public:
    Handled typed, focusLeft;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            typed.now();
        else if (event->type() == QEvent::FocusOut)
            focusLeft.now();
        return false;
    }
};

// xdotool on the test's display, from a thread that is not the window thread; false when it failed.
bool xdotool(const QString& arguments)
{
    const QByteArray command = "xdotool " + arguments.toLocal8Bit() + " >/dev/null 2>&1";
    return std::system(command.constData()) == 0;
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

class TestPaintedWaitRealDisplay : public QObject {
    Q_OBJECT
private slots:
    // The user types into the box, or goes to the other window and closes it, while the call waits.
    void whatTheUserDoesWaitsForTheEnd_data()
    {
        QTest::addColumn<bool>("typing");
        QTest::newRow("typing into the box") << true;
        QTest::newRow("going to another window and closing it") << false;
    }
    void whatTheUserDoesWaitsForTheEnd()
    {
        QFETCH(bool, typing);
        QMainWindow first;
        first.setWindowTitle(QStringLiteral("First"));
        auto* box = new QLineEdit(&first);
        first.setCentralWidget(box);
        first.resize(300, 100);
        first.move(400, 300);
        first.show();
        QVERIFY(QTest::qWaitForWindowActive(&first));
        Watched second;
        second.setWindowTitle(QStringLiteral("Second"));
        second.resize(300, 200);
        second.show();
        QVERIFY(QTest::qWaitForWindowActive(&second));
        first.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&first));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        RealInput::settle(200);
        KeysSeen seen;
        box->installEventFilter(&seen);
        second.activated = {};
        const WId secondId = second.winId();

        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        bool userActed = true;
        std::thread user([&] {
            sleepMs(700);
            if (typing) {
                userActed = xdotool(QStringLiteral("type --delay 30 abc"));
            } else {
                userActed = xdotool(QStringLiteral("windowactivate --sync %1").arg(secondId));
                sleepMs(200);
                userActed = userActed && xdotool(QStringLiteral("key alt+F4"));
            }
            sleepMs(400);
            release.set_value();
        });
        PaintedWait::run([released] { released.wait(); }, QStringLiteral("Waiting ..."));
        user.join();
        QVERIFY(userActed);

        // Nothing of it has reached the program yet; it all arrives once the program is back in
        // its event loop.
        QVERIFY(box->text().isEmpty());
        QVERIFY(second.isVisible());
        QVERIFY(!seen.typed.ran && !seen.focusLeft.ran && !second.activated.ran && !second.closed.ran);
        if (typing) {
            QTRY_COMPARE(box->text(), QStringLiteral("abc"));
        } else {
            QTRY_VERIFY(second.closed.ran);
            QTRY_VERIFY(!second.isVisible());
            QVERIFY(second.activated.ran);
            QVERIFY(seen.focusLeft.ran);
        }
        for (const Handled* h : {&seen.typed, &seen.focusLeft, &second.activated, &second.closed})
            QVERIFY2(!h->duringTheWait, "a handler ran in the middle of the call");
    }
};

BRENVO_REAL_DISPLAY_MAIN(TestPaintedWaitRealDisplay)
#include "test_painted_wait_real_display.moc"
