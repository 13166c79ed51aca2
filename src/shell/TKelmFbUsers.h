#pragma once
#include "shell/AttachedUsers.h"

#include <QObject>
#include <QStringList>

// The attached-user listing as a component of the logon dialog: it keeps the last listing and the
// status vector of its client calls.
class TKelmFbUsers : public QObject {
    Q_OBJECT
public:
    explicit TKelmFbUsers(QObject* parent = nullptr);

    // As the free ListAttachedUsers; the result is also kept in Users.
    QStringList ListAttachedUsers(const QString& connectionString, const QString& userName, const QString& password);

    QStringList Users;
    const StatusVector& Status() const { return m_status; }

private:
    StatusVector m_status{};
};
