#include "platform/AdminCredentials.h"

#include "platform/Scramble.h"
#include "platform/Settings.h"

#include <QFileInfo>

namespace {
const QString Section = QStringLiteral("Credentials");

Settings adminFile()
{
    return Settings(AdminCredentials::filePath());
}
}

QString AdminCredentials::filePath()
{
    return QFileInfo(Settings::filePath()).absolutePath() + QStringLiteral("/BrenvaleAdmin.ini");
}

QString AdminCredentials::password(const QString& user)
{
    return UnscrambleText(adminFile().readString(Section, user.trimmed().toUpper()));
}

void AdminCredentials::setPassword(const QString& user, const QString& password)
{
    adminFile().writeString(Section, user.trimmed().toUpper(), ScrambleText(password));
}
