/*
 * Resolves the program's folders from Qt's standard locations; the default data folder and
 * database path are built beneath the shared application-data folder.
 */
#include "platform/KnownFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString GetSpecialFolderPath(SpecialFolder folder)
{
    // Every value other than CommonAppData maps to the documents location.
    const auto location = folder == SpecialFolder::CommonAppData ? QStandardPaths::GenericDataLocation
                                                                  : QStandardPaths::DocumentsLocation;
    // Cleaning drops any trailing "/", so the suffixes added below join with exactly one
    // separator.
    return QDir::cleanPath(QStandardPaths::writableLocation(location));
}

QString appDir()
{
    return QCoreApplication::applicationDirPath();
}

QString defaultDataDir()
{
    return GetSpecialFolderPath(SpecialFolder::CommonAppData) + QStringLiteral("/Valdorian/Data");
}

QString defaultDatabasePath()
{
    return defaultDataDir() + QStringLiteral("/KELMEST.FDB");
}
