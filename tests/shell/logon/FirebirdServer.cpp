#include "FirebirdServer.h"

#include "LogonTestSupport.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "platform/AdminCredentials.h"
#include "platform/Errors.h"
#include "schema/DatabaseCreator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTextStream>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int StartAttempts = 5;
constexpr int ListenWaitMs = 15000;

QString randomPassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    QString password;
    for (int i = 0; i < 12; ++i)
        password += QChar::fromLatin1(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet) - 1)]);
    return password;
}

QString quoted(const QString& text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString identifier(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The installed engine's own folder (plugins, character sets, messages): the server looks for them
// below its configuration folder, so that folder links to them.
QString engineFolder()
{
    const QStringList candidates = QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& dir : candidates) {
        const QString folder = QStringLiteral("/usr/lib/%1/firebird/3.0").arg(dir);
        if (QFileInfo::exists(folder + QStringLiteral("/plugins")))
            return folder;
    }
    if (QFileInfo::exists(QStringLiteral("/usr/lib/firebird/3.0/plugins")))
        return QStringLiteral("/usr/lib/firebird/3.0");
    return {};
}

int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw AppError(QStringLiteral("No free port on 127.0.0.1: %1").arg(probe.errorString()));
    return probe.serverPort();
}

QString readLink(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    char target[256] = {};
    const ssize_t n = ::readlink(name.constData(), target, sizeof target - 1);
    return n > 0 ? QString::fromLocal8Bit(target, n) : QString();
}

// Whether the process holds a socket listening on 127.0.0.1:port (so the port is really ours and
// not taken by someone else in the meantime).
bool listensOn(qint64 pid, int port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QString local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QChar(u'0')).toUpper();
    QStringList inodes;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts);
        if (fields.size() > 9 && fields[1] == local && fields[3] == QLatin1String("0A"))
            inodes << QStringLiteral("socket:[%1]").arg(fields[9]);
    }
    if (inodes.isEmpty())
        return false;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (inodes.contains(readLink(fds.filePath(fd))))
            return true;
    return false;
}


}

FirebirdServer::FirebirdServer()
{
    if (!m_dir.isValid())
        throw AppError(QStringLiteral("No temporary folder for the Firebird server: %1").arg(m_dir.errorString()));
    if (!QFileInfo(serverProgram()).isExecutable())
        throw AppError(QStringLiteral("The Firebird server %1 is not installed (package firebird3.0-server).").arg(serverProgram()));
    QDir(folder()).mkpath(QStringLiteral("lock"));
    const QString engine = engineFolder();
    if (engine.isEmpty())
        throw AppError(QStringLiteral("The Firebird engine folder (plugins, intl) was not found below /usr/lib."));
    for (const QString& entry : {QStringLiteral("plugins"), QStringLiteral("intl"), QStringLiteral("UDF"), QStringLiteral("firebird.msg")})
        if (QFileInfo::exists(engine + u'/' + entry))
            QFile::link(engine + u'/' + entry, folder() + u'/' + entry);
    m_sysdbaPassword = randomPassword();
    m_kelmdbaPassword = randomPassword();

    m_port = freePort();
    writeConfiguration();
    createSecurityDatabase();

    QString failure;
    for (int attempt = 0; attempt < StartAttempts; ++attempt) {
        if (attempt > 0) {
            m_port = freePort();
            writeConfiguration();
        }
        if (start(failure))
            return;
    }
    throw AppError(QStringLiteral("The Firebird server did not start: %1\n%2").arg(failure, serverLog()));
}

FirebirdServer::~FirebirdServer()
{
    stop();
}

QString FirebirdServer::serverProgram()
{
    return QStringLiteral("/usr/sbin/firebird");
}

QString FirebirdServer::isqlProgram()
{
    return QStringLiteral("/usr/bin/isql-fb");
}

QString FirebirdServer::address() const
{
    return QStringLiteral("127.0.0.1/%1").arg(m_port);
}

qint64 FirebirdServer::processId() const
{
    return m_server.processId();
}

void FirebirdServer::writeConfiguration()
{
    QFile conf(folder() + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(QStringLiteral("Unable to write %1").arg(conf.fileName()));
    QTextStream out(&conf);
    out << "ServerMode = Super\n"
        << "RemoteBindAddress = 127.0.0.1\n"
        << "RemoteServicePort = " << m_port << "\n"
        << "SecurityDatabase = " << folder() << "/security.fdb\n"
        << "AuthServer = Srp\n"
        << "AuthClient = Srp\n"
        << "UserManager = Srp\n"
        << "WireCrypt = Enabled\n";
}

// The server's configuration, lock folder and engine for programs run on the server's files.
static QProcessEnvironment serverEnvironment(const QString& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), folder);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), folder + QStringLiteral("/lock"));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}

// The security database is made with the embedded engine before the server runs: created by SYSDBA
// (trusted there), which then gives itself and KELMDBA their passwords.
void FirebirdServer::createSecurityDatabase()
{
    const QString script = folder() + QStringLiteral("/security.sql");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("Unable to write %1").arg(script));
    QTextStream out(&file);
    out << "CREATE DATABASE " << quoted(folder() + QStringLiteral("/security.fdb")) << " USER 'SYSDBA';\n"
        << "CREATE USER SYSDBA PASSWORD " << quoted(m_sysdbaPassword) << " USING PLUGIN Srp;\n"
        << "CREATE USER KELMDBA PASSWORD " << quoted(m_kelmdbaPassword) << " USING PLUGIN Srp;\n"
        << "COMMIT;\n";
    file.close();

    QProcess isql;
    isql.setProcessEnvironment(serverEnvironment(folder()));
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(isqlProgram(),
               {QStringLiteral("-b"), QStringLiteral("-q"), QStringLiteral("-i"), script});
    if (!isql.waitForFinished(60000) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        throw AppError(QStringLiteral("Unable to create the server's security database: %1 %2")
                           .arg(isql.errorString(), QString::fromLocal8Bit(isql.readAll())));
}

bool FirebirdServer::start(QString& failure)
{
    m_server.setProcessEnvironment(serverEnvironment(folder()));
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.setWorkingDirectory(folder());
    // Should the test itself die, the server goes with it rather than living on.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_server.start(serverProgram(), {});
    if (!m_server.waitForStarted(10000)) {
        failure = m_server.errorString();
        return false;
    }
    const QDeadlineTimer deadline(ListenWaitMs);
    while (!deadline.hasExpired()) {
        if (m_server.state() == QProcess::NotRunning) {
            failure = QStringLiteral("the server ended at once (exit code %1): %2")
                          .arg(m_server.exitCode())
                          .arg(QString::fromLocal8Bit(m_server.readAll()));
            return false;
        }
        if (listensOn(m_server.processId(), m_port))
            return true;
        m_server.waitForFinished(50);
    }
    failure = QStringLiteral("the server did not listen on 127.0.0.1:%1").arg(m_port);
    stop();
    return false;
}

void FirebirdServer::stop()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    // SIGKILL to the server's process id. Its files go with the folder, so nothing needs a clean
    // shutdown, and a SIGTERM that arrives while the server still holds a recently used database
    // (or its security database) open can leave it waiting for many seconds.
    m_server.kill();
    m_server.waitForFinished(10000);
}

QString FirebirdServer::serverLog() const
{
    QString log;
    for (const QString& path : {folder() + QStringLiteral("/firebird.log"), QStringLiteral("/var/log/firebird/firebird3.0.log")}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            log += QStringLiteral("--- %1 (end):\n%2\n").arg(path, QString::fromLocal8Bit(text.right(2000)));
        }
    }
    return log;
}

void FirebirdServer::storeAdminCredentials() const
{
    AdminCredentials::setPassword(QStringLiteral("SYSDBA"), m_sysdbaPassword);
    AdminCredentials::setPassword(QStringLiteral("KELMDBA"), m_kelmdbaPassword);
}

QString FirebirdServer::createDatabase(const QString& fileName, const QString& schemaDir)
{
    DatabaseCreator::Options options;
    options.target.path = folder() + u'/' + fileName;
    options.target.server = address();
    options.target.user = QStringLiteral("KELMDBA");
    options.target.password = m_kelmdbaPassword;
    options.schemaDir = schemaDir.isEmpty() ? TestDatabase::schemaDir() : schemaDir;
    DatabaseCreator::create(options);
    return options.target.path;
}

ConnectionParams FirebirdServer::params(const QString& databasePath, const QString& user, const QString& password) const
{
    ConnectionParams p;
    p.path = databasePath;
    p.server = address();
    p.protocol = ConnectionParams::Protocol::TcpIp;
    p.user = user;
    p.password = password;
    return p;
}

void FirebirdServer::createUser(const QString& databasePath, const QString& user, const QString& password)
{
    Connection sysdba(params(databasePath, QStringLiteral("SYSDBA"), m_sysdbaPassword));
    sysdba.connect();
    sysdba.executeImmediate(QStringLiteral("CREATE USER %1 PASSWORD %2 USING PLUGIN Srp").arg(identifier(user), quoted(password)));
    sysdba.commit();
}

void FirebirdServer::dropUser(const QString& databasePath, const QString& user)
{
    Connection sysdba(params(databasePath, QStringLiteral("SYSDBA"), m_sysdbaPassword));
    sysdba.connect();
    sysdba.executeImmediate(QStringLiteral("DROP USER %1 USING PLUGIN Srp").arg(identifier(user)));
    sysdba.commit();
}

void FirebirdServer::grantRole(const QString& databasePath, const QString& role, const QString& user)
{
    Connection owner(params(databasePath, QStringLiteral("KELMDBA"), m_kelmdbaPassword));
    owner.connect();
    owner.executeImmediate(QStringLiteral("GRANT %1 TO %2").arg(identifier(role), identifier(user)));
    owner.commit();
}

std::unique_ptr<QProcess> FirebirdServer::attachFromOtherProcess(const QString& databasePath, const QString& user,
                                                                 const QString& password)
{
    return LogonTestSupport::attachWithIsql(address() + u':' + databasePath, user, password,
                                            params(databasePath, QStringLiteral("SYSDBA"), m_sysdbaPassword));
}
