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

struct Registration {
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QLocalServer> server;
    QPointer<QWidget> window;
};
Registration* g_registration = nullptr;

// A minimised window comes back in the state it had: maximised stays maximised.
void restore(QWidget* w)
{
    if (w && w->isVisible() && w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

// The window the user is to see: a modal dialog (the logon dialog during start-up) stands in front
// of the registered window. A window not shown yet is left hidden.
void bringToFront(QWidget* registered)
{
    restore(registered);
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = registered;
    if (!front || !front->isVisible())
        return;
    restore(front);
    front->raise();
    front->activateWindow();
}

bool askRunningInstanceToRaise(const QString& serverName)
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
            const QString serverName = dir + u'/' + name + QStringLiteral(".sock");
            QLocalServer::removeServer(serverName);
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
            server->listen(serverName);
        }
        qAddPostRoutine(releaseInstance);
        return false;
    }
    askRunningInstanceToRaise(dir + u'/' + name + QStringLiteral(".sock"));
    return true;
}

QString instanceGuardFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Valdorian");
}

void setInstanceWindow(QWidget* window)
{
    if (g_registration)
        g_registration->window = window;
}

void releaseInstance()
{
    delete g_registration;
    g_registration = nullptr;
}
