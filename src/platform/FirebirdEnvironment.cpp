#include "platform/FirebirdEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString setupFirebirdEnvironment(const QString& programDir)
{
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
