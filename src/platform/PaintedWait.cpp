#include "platform/PaintedWait.h"

#include "platform/WaitNotice.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A call that ends sooner is not worth a notice, and the window is not missed for that long.
constexpr int NoticeAfterMs = 500;

bool g_waiting = false;
std::vector<std::function<void()>> g_afterWait;

// Waits a moment without sleeping: a short statement, or the next statement of a write, often comes
// within some microseconds, and waking a thread that sleeps costs more than that on some machines
// (virtual ones above all). Not longer: a statement that takes longer is mostly waiting for a
// colleague's write, and two threads spinning meanwhile slow that write down (on a core's other
// hardware thread above all); with 2 ms, a write beside a colleague's took a quarter longer.
template <class Ready>
bool spinUntil(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The thread that makes the calls, one at a time, for as long as the program runs.
class Helper {
public:
    static Helper& instance()
    {
        static Helper helper;
        return helper;
    }

    void start(const std::function<void()>& call)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_call = &call;
            m_error = nullptr;
            m_wake = nullptr;
            m_done = false;
            m_pending = true;
        }
        m_work.notify_one();
    }

    // Whether the call has ended within `ms`.
    bool waitFor(std::chrono::milliseconds ms)
    {
        if (spinUntil([this] { return done(); }))
            return true;
        std::unique_lock lock(m_mutex);
        return m_ended.wait_for(lock, ms, [this] { return done(); });
    }

    void waitForEnd()
    {
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [this] { return done(); });
    }

    // From now on the end of the call wakes the dispatcher; false when it has ended already.
    bool wakeAtEnd(QAbstractEventDispatcher* dispatcher)
    {
        const std::lock_guard lock(m_mutex);
        m_wake = dispatcher;
        return !done();
    }

    bool done() const { return m_done.load(std::memory_order_acquire); }

    // Raises what the call raised.
    void finish()
    {
        std::exception_ptr error;
        {
            const std::lock_guard lock(m_mutex);
            error = std::exchange(m_error, nullptr);
            m_call = nullptr;
            m_wake = nullptr;
        }
        if (error)
            std::rethrow_exception(error);
    }

private:
    Helper() : m_thread([this] { serve(); }) {}
    ~Helper()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_work.notify_one();
        m_thread.join();
    }

    void serve()
    {
        for (;;) {
            spinUntil([this] { return m_pending.load(std::memory_order_acquire); });
            std::unique_lock lock(m_mutex);
            m_work.wait(lock, [this] { return m_stop || m_pending; });
            if (m_stop)
                return;
            m_pending = false;
            const std::function<void()>* call = m_call;
            lock.unlock();
            std::exception_ptr error;
            try {
                (*call)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            m_error = error;
            m_done = true;
            if (m_wake)
                m_wake->wakeUp();
            lock.unlock();
            m_ended.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work, m_ended;
    // Changed under the mutex; read without it while spinning.
    std::atomic<bool> m_pending{false};
    std::atomic<bool> m_done{true};
    const std::function<void()>* m_call = nullptr;
    std::exception_ptr m_error;
    QAbstractEventDispatcher* m_wake = nullptr;
    bool m_stop = false;
    std::thread m_thread;   // last: it starts once the rest is set up
};

bool isFocusOrActivation(QEvent::Type type)
{
    switch (type) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::FocusAboutToChange:
    case QEvent::ActivationChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        return true;
    default:
        return false;
    }
}

// The events through which the program's own handlers would run while the call waits: a window's
// request to close, the activation and focus changes that the widgets are told of, and a socket's
// news (the event loop does not always leave sockets alone when asked). Qt has made the changes
// already; the widgets learn of them once the program is back in its event loop, and the sockets
// are listened to again at the end of the wait.
class HeldEvents : public QObject {
public:
    HeldEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldEvents() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const QPointer<QSocketNotifier>& notifier : std::as_const(m_notifiers))
            if (notifier)
                notifier->setEnabled(true);
        if (m_held.empty() && m_closing.isEmpty())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [held = std::move(m_held), closing = std::move(m_closing)] {
                for (const Held& h : held) {
                    if (!h.receiver)
                        continue;
                    if (h.type == QEvent::FocusIn || h.type == QEvent::FocusOut || h.type == QEvent::FocusAboutToChange) {
                        QFocusEvent event(h.type, h.reason);
                        QCoreApplication::sendEvent(h.receiver, &event);
                    } else {
                        QEvent event(h.type);
                        QCoreApplication::sendEvent(h.receiver, &event);
                    }
                }
                for (const QPointer<QWindow>& window : closing)
                    if (window)
                        window->close();
            },
            Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Close && receiver->isWindowType()) {
            event->ignore();
            if (!m_closing.contains(receiver))
                m_closing << static_cast<QWindow*>(receiver);
            return true;
        }
        if (event->type() == QEvent::SockAct || event->type() == QEvent::SockClose) {
            // What the socket has stays for it; it would only be announced again and again.
            auto* notifier = qobject_cast<QSocketNotifier*>(receiver);
            if (!notifier)
                return false;
            notifier->setEnabled(false);
            m_notifiers << notifier;
            return true;
        }
        if (!isFocusOrActivation(event->type()) || !receiver->isWidgetType())
            return false;
        const Qt::FocusReason reason =
            event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowActivate
                    || event->type() == QEvent::WindowDeactivate
                ? Qt::OtherFocusReason
                : static_cast<QFocusEvent*>(event)->reason();
        m_held.push_back({receiver, event->type(), reason});
        return true;
    }

private:
    struct Held {
        QPointer<QObject> receiver;
        QEvent::Type type;
        Qt::FocusReason reason;
    };
    std::vector<Held> m_held;
    QList<QPointer<QWindow>> m_closing;
    QList<QPointer<QSocketNotifier>> m_notifiers;
};

void waitPainted(Helper& helper, const QString& text)
{
    // Held before the notice is shown: showing it lets the window system's events through.
    const HeldEvents held;
    std::optional<WaitNotice> notice;
    if (!WaitNotice::showing())
        notice.emplace(nullptr, text);
    if (!helper.wakeAtEnd(QAbstractEventDispatcher::instance()))
        return;
    while (!helper.done())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers
                                        | QEventLoop::X11ExcludeTimers | QEventLoop::WaitForMoreEvents);
}

// What was asked to run after the wait runs once the program is back in an event loop (a later
// wait of the same work holds it again).
void runAfterWaitLater()
{
    if (g_afterWait.empty())
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [actions = std::exchange(g_afterWait, {})] {
            for (const std::function<void()>& action : actions)
                PaintedWait::afterWait(action);
        },
        Qt::QueuedConnection);
}

} // namespace

namespace PaintedWait {

void run(const std::function<void()>& call, const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (g_waiting || !app || QThread::currentThread() != app->thread()) {
        call();
        return;
    }
    Helper& helper = Helper::instance();
    {
        const QScopedValueRollback waiting(g_waiting, true);
        helper.start(call);
        if (!helper.waitFor(std::chrono::milliseconds(NoticeAfterMs))) {
            // Without windows there is nothing to keep painted.
            if (qobject_cast<QGuiApplication*>(app))
                waitPainted(helper, text);
            helper.waitForEnd();
        }
    }
    runAfterWaitLater();
    helper.finish();
}

bool waiting()
{
    return g_waiting;
}

void afterWait(std::function<void()> action)
{
    if (g_waiting)
        g_afterWait.push_back(std::move(action));
    else
        action();
}

}
