#include "platform/FirebirdEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <clocale>
#include <langinfo.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The client library converts file names between the process's character set and UTF-8, and the
// embedded engine converts them back to open the file: a process started without a UTF-8 locale (a
// cron job, env -i) cannot name a file with any non-ASCII character. Qt takes every file name to be
// UTF-8 already; the character set follows it. Only the character set changes: numbers, money and
// dates keep the user's own formats.
void useUtf8CharacterSet()
{
    if (qstricmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

} // namespace

QString setupFirebirdEnvironment(const QString& programDir)
{
    // The application object sets the locale from the environment when it is created: one created
    // after this call gets the UTF-8 character set back at once.
    useUtf8CharacterSet();
    if (!QCoreApplication::instance())
        qAddPreRoutine(useUtf8CharacterSet);
    const QByteArray current = qgetenv("FIREBIRD");
    if (!current.isEmpty())
        return QString::fromLocal8Bit(current);
    const QString folder = QDir(programDir).absoluteFilePath(QStringLiteral("firebird"));
    qputenv("FIREBIRD", QFile::encodeName(folder));
    return folder;
}

QString setupFirebirdEnvironment()
{
    // Before a QCoreApplication exists applicationDirPath() is empty; /proc/self/exe always knows.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (dir.isEmpty())
        dir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    return setupFirebirdEnvironment(dir);
}

bool connectWaitRanOut(qint64 elapsedMs)
{
    return elapsedMs >= (ConnectTimeoutSeconds - 1) * 1000;
}

QString serverDidNotAnswer(const QString& server)
{
    return QStringLiteral("The database server %1 did not answer within %2 seconds.").arg(server).arg(ConnectTimeoutSeconds);
}

QString engineLockFolderRefused(const QString& folder)
{
    const passwd* account = ::getpwuid(::geteuid());
    const QString user = account ? QString::fromLocal8Bit(account->pw_name) : QStringLiteral("your user");
    return QStringLiteral("The database engine may not use its lock folder %1 (permission denied): the user %2 is "
                          "not a member of the group \"firebird\" in this session.\n"
                          "To fix it, run scripts/install-deps with sudo, or let an administrator run: "
                          "sudo adduser %2 firebird\n"
                          "Then log out and log in again, so that the new group membership applies.")
        .arg(folder, user);
}
