#include "platform/TerminationSignal.h"

#include "platform/PaintedWait.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>

#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

QMutex g_mutex;
std::function<void()> g_handler;
int g_pending = 0;

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// Hands the pending signals to the main thread, where the handler may touch windows.
void deliverPending()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !g_handler)
        return;
    for (; g_pending > 0; --g_pending)
        QMetaObject::invokeMethod(app, [] {
            std::function<void()> handler;
            {
                QMutexLocker locker(&g_mutex);
                handler = g_handler;
            }
            // Not in the middle of a call to the database that is being waited for.
            if (handler)
                PaintedWait::afterWait(handler);
        }, Qt::QueuedConnection);
}

} // namespace

void blockTerminationSignals()
{
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);   // inherited by every thread started later
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0)
                continue;
            QMutexLocker locker(&g_mutex);
            ++g_pending;
            deliverPending();
        }
    }).detach();
}

void setTerminationHandler(std::function<void()> handler)
{
    QMutexLocker locker(&g_mutex);
    g_handler = std::move(handler);
    deliverPending();
}
