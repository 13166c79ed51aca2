/*
 * Reads the server's user names from SEC$USERS, attaching as SYSDBA to the session's database.
 * Administrative users are dropped from the list. A failed read leaves UserNames empty and, except
 * with the embedded engine, records whether the database was unreachable or the users unreadable.
 * The attachment is always dropped afterwards, on success or failure.
 */
#include "shell/TDataModuleSec.h"

#include "data/Query.h"
#include "platform/AdminCredentials.h"

namespace {
const char* const SecurityUsersSql = "SELECT SEC$USER_NAME FROM SEC$USERS";

bool isAdministrativeUser(const QString& name)
{
    // An exact, case-sensitive match against the two names.
    return name == QLatin1String("SYSDBA") || name == QLatin1String("KELMDBA");
}
}

TDataModuleSec::TDataModuleSec(const SessionState& session) : dbSecurity(securityParams(session)) {}

TDataModuleSec::~TDataModuleSec()
{
    try {
        dbSecurity.disconnect();
    } catch (const std::exception&) {
        // Nothing of the read depends on the detach.
    }
}

ConnectionParams TDataModuleSec::securityParams(const SessionState& session)
{
    // Keeps the session's server, path and protocol; the session user and role are replaced.
    ConnectionParams params = ConnectionParams::fromSession(session);
    params.user = QStringLiteral("SYSDBA");
    params.password = AdminCredentials::password(params.user);
    params.role.clear();
    return params;
}

bool TDataModuleSec::LoadSecurityUsers()
{
    try {
        dbSecurity.connect();
        dbSecurity.startUnlessActive();
        Query qrySecurity(dbSecurity, QString::fromLatin1(SecurityUsersSql));
        qrySecurity.open();
        for (qrySecurity.first(); !qrySecurity.eof(); qrySecurity.next()) {
            // Names are trimmed of surrounding blanks before they are compared or kept.
            const QString name = qrySecurity.field(0).asString().trimmed();
            if (!isAdministrativeUser(name))
                UserNames.append(name);
        }
        qrySecurity.close();
        // Ends the read-only transaction without changes.
        dbSecurity.rollback();
    } catch (const DbError& e) {
        // An unreadable security database counts as one without users.
        UserNames.clear();
        // The embedded engine has no server to ask, so neither flag is set there.
        if (!dbSecurity.params().embedded()) {
            if (e.databaseUnreachable())
                Unreachable = e;
            else
                Unreadable = true;
        }
    } catch (const std::exception&) {
        UserNames.clear();
    }
    try {
        dbSecurity.disconnect();
    } catch (const std::exception&) {
    }
    // True only when at least one non-administrative name was read.
    return !UserNames.isEmpty();
}
