#pragma once
#include <QString>

// The administrative users' passwords are not built into the programs: each installation keeps them
// in BrenvaleAdmin.ini beside the settings (owner-only, values scrambled). When the file or a value
// is missing the password is empty, which the embedded engine accepts and a server refuses.
struct AdminCredentials {
    static QString filePath();
    static QString password(const QString& user);           // "SYSDBA" or "KELMDBA"
    static void setPassword(const QString& user, const QString& password);
};
