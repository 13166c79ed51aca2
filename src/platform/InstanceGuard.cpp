#include "platform/InstanceGuard.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QWindowStateChangeEvent>
#include <QWidget>
#include <memory>

namespace {

// The lock and the socket are named from a hash of the canonical program path: socket paths are
// limited to about a hundred characters, and the hash keeps copies in other folders apart.
QString guardName()
{
    const QString exe = QCoreApplication::applicationFilePath();
    const QString canonical = QFileInfo(exe).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash((canonical.isEmpty() ? exe : canonical).toUtf8(),
                                                     QCryptographicHash::Sha256).toHex().left(16);
    return QString::fromLatin1(hash);
}

// The socket on which the registered instance listens for later starts.
QString serverName()
{
    return instanceGuardFolder() + u'/' + guardName() + QStringLiteral(".sock");
}

// The state the registered window had before it was last minimised. The window system's reports
// while a window is being minimised pass through states it never had (a maximised window is reported
// neither minimised nor maximised for a moment, then minimised only, without its maximised state), so
// only changes between states that are not minimised count.
class StateBeforeMinimised : public QObject {
public:
    explicit StateBeforeMinimised(QWidget* window) : QObject(window), m_state(window->windowState() & ~Qt::WindowMinimized)
    {
        window->installEventFilter(this);
    }
    Qt::WindowStates state() const { return m_state; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            const Qt::WindowStates now = static_cast<QWidget*>(watched)->windowState();
            const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
            if (!(now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized))
                m_state = now;
        }
        return false;
    }

private:
    Qt::WindowStates m_state;
};

struct Registration {
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QLocalServer> server;
    QPointer<QWidget> window;
    QPointer<StateBeforeMinimised> windowState;
};
Registration* g_registration = nullptr;

// A minimised window comes back in the state it had: maximised stays maximised.
void restore(QWidget* w, Qt::WindowStates state)
{
    if (w && w->isVisible() && w->isMinimized())
        w->setWindowState(state);
}

// The window the user is to see: a modal dialog (the logon dialog during start-up) stands in front
// of the registered window. A window not shown yet is left hidden.
void bringToFront(QWidget* registered)
{
    if (registered && g_registration && g_registration->windowState)
        restore(registered, g_registration->windowState->state());
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = registered;
    if (!front || !front->isVisible())
        return;
    if (front != registered)
        restore(front, front->windowState() & ~Qt::WindowMinimized);
    front->raise();
    front->activateWindow();
}

bool askToRaise(const QString& serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write("raise\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

} // namespace

bool IsPreviousInstance(int maximumCount)
{
    if (g_registration)
        return false;
    const QString name = guardName();
    const QString dir = instanceGuardFolder();
    QDir().mkpath(dir);
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    for (int slot = 0; slot < qMax(1, maximumCount); ++slot) {
        auto lock = std::make_unique<QLockFile>(dir + u'/' + program + u'-' + name + QStringLiteral(".%1.lock").arg(slot));
        if (!lock->tryLock(0))
            continue;   // taken by a live process (a lock of a dead process is removed by tryLock)
        g_registration = new Registration;
        g_registration->lock = std::move(lock);
        if (slot == 0) {
            QLocalServer::removeServer(serverName());
            g_registration->server = std::make_unique<QLocalServer>();
            QLocalServer* server = g_registration->server.get();
            QObject::connect(server, &QLocalServer::newConnection, server, [server] {
                while (QLocalSocket* client = server->nextPendingConnection()) {
                    QObject::connect(client, &QLocalSocket::readyRead, client, [client] {
                        client->readAll();
                        bringToFront(g_registration ? g_registration->window.data() : nullptr);
                    });
                    QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
                }
            });
            server->listen(serverName());
        }
        qAddPostRoutine(releaseInstance);
        return false;
    }
    askRunningInstanceToRaise();
    return true;
}

bool askRunningInstanceToRaise()
{
    return askToRaise(serverName());
}

QString instanceGuardFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Valdorian");
}

void setInstanceWindow(QWidget* window)
{
    if (!g_registration)
        return;
    g_registration->window = window;
    delete g_registration->windowState;
    g_registration->windowState = window ? new StateBeforeMinimised(window) : nullptr;
}

void releaseInstance()
{
    delete g_registration;
    g_registration = nullptr;
}
