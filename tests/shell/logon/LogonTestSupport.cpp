#include "LogonTestSupport.h"

#include "FirebirdServer.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/FirebirdEnvironment.h"
#include "data/SessionState.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace LogonTestSupport {

namespace {
constexpr int AttachWaitMs = 30000;

QString quoted(const QString& text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}
}

std::unique_ptr<FirebirdServer> startServer(QString& database, SessionState& session)
{
    setupFirebirdEnvironment(TestSupport::binDir());
    TestSupport::scriptDialogs();
    auto server = std::make_unique<FirebirdServer>();
    server->storeAdminCredentials();
    database = server->createDatabase();
    session.serverProtocol = SessionState::TcpIp;
    session.serverAddress = server->address();
    session.databasePath = database;
    return server;
}

void resetTermination()
{
    Dialogs::setTerminating(false);
    // Termination asked the application to quit; running its loop once takes that request and
    // clears the quit state, which would otherwise end every later modal loop at once.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

int attachmentsOfProcess(const ConnectionParams& monitor, qint64 pid)
{
    Connection connection(monitor);
    connection.connect();
    // Through a server the client's process is the remote one; embedded, the engine runs in it.
    Query query(connection, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                           "WHERE COALESCE(MON$REMOTE_PID, MON$SERVER_PID) = :PID"));
    query.param(QStringLiteral("PID")).setAsInteger(pid);
    query.open();
    return query.field(0).asString().toInt();
}

std::unique_ptr<QProcess> attachWithIsql(const QString& attachString, const QString& user, const QString& password,
                                         const ConnectionParams& monitor)
{
    auto isql = std::make_unique<QProcess>();
    isql->setProcessChannelMode(QProcess::MergedChannels);
    isql->start(FirebirdServer::isqlProgram(), {QStringLiteral("-q")});
    if (!isql->waitForStarted(10000))
        throw AppError(QStringLiteral("isql did not start: %1").arg(isql->errorString()));
    isql->write(QStringLiteral("CONNECT %1 USER %2 PASSWORD %3;\n")
                    .arg(quoted(attachString), quoted(user), quoted(password))
                    .toUtf8());
    // isql says nothing when it attaches (its input is no terminal), so the monitoring tables tell;
    // any output is a refusal.
    QString output;
    const QDeadlineTimer deadline(AttachWaitMs);
    while (!deadline.hasExpired() && isql->state() == QProcess::Running && output.isEmpty()) {
        if (attachmentsOfProcess(monitor, isql->processId()) > 0)
            return isql;
        isql->waitForReadyRead(50);
        output += QString::fromLocal8Bit(isql->readAll());
    }
    output += QString::fromLocal8Bit(isql->readAll());
    detachOtherProcess(*isql);
    throw AppError(QStringLiteral("isql did not attach to %1 as %2: %3").arg(attachString, user, output));
}

void detachOtherProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}
