#include "shell/TKelmFbUsers.h"

TKelmFbUsers::TKelmFbUsers(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("KelmFbUsers"));
}

QStringList TKelmFbUsers::ListAttachedUsers(const QString& connectionString, const QString& userName,
                                            const QString& password)
{
    // A failed call leaves the previous listing in place.
    Users = ::ListAttachedUsers(m_status, connectionString, userName, password);
    return Users;
}
