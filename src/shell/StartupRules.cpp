/*
 * Applies the start-up decisions: command-line logon values, whether to ask for the database file,
 * the hint for creating one, and which way the user logs on.
 */
#include "shell/StartupRules.h"

#include "data/TDataModuleChkSQL.h"

namespace StartupRules {

void applyCommandLine(SessionState& session, const QStringList& arguments)
{
    // A missing argument gives an empty string, so {"EST1"} sets the user to EST1 and leaves the
    // password and role empty.
    session.sessionUser = arguments.value(0).left(SessionState::MaxUser);
    session.sessionPassword = arguments.value(1).left(SessionState::MaxPassword);
    session.sessionRole = arguments.value(2).left(SessionState::MaxRole);
}

bool needsDatabasePrompt(const QString& serverAddress, bool fileExists)
{
    // Only an empty name or exactly "localhost" counts as local; "LOCALHOST" or an address names a
    // remote server.
    const bool local = serverAddress.isEmpty() || serverAddress == QLatin1String("localhost");
    return local && !fileExists;
}

QString createDatabaseHint(const QString& databasePath, const QString& programDir)
{
    return QStringLiteral("\r\rNo database file was found at %1\rTo create one there, run:\r%2")
        .arg(databasePath, schemaToolCommand(programDir, {databasePath}));
}

LogonDecision decideLogon(ServerUsers users, bool userGiven)
{
    const bool listed = users == ServerUsers::Listed;
    if (userGiven)
        return {listed, Logon::CommandLineUser};
    // A user from the command line always wins; otherwise no users at all means the built-in
    // logon, and listed or unreadable users mean the dialog.
    return {listed, users == ServerUsers::None ? Logon::BuiltInUser : Logon::LogonDialog};
}

}
