#include "shell/StartupRules.h"

namespace StartupRules {

void applyCommandLine(SessionState& session, const QStringList& arguments)
{
    session.sessionUser = arguments.value(0).left(SessionState::MaxUser);
    session.sessionPassword = arguments.value(1).left(SessionState::MaxPassword);
    session.sessionRole = arguments.value(2).left(SessionState::MaxRole);
}

bool needsDatabasePrompt(const QString& serverAddress, bool fileExists)
{
    const bool local = serverAddress.isEmpty() || serverAddress == QLatin1String("localhost");
    return local && !fileExists;
}

LogonDecision decideLogon(bool usersExist, bool userGiven)
{
    if (userGiven)
        return {usersExist, Logon::CommandLineUser};
    return {usersExist, usersExist ? Logon::LogonDialog : Logon::BuiltInUser};
}

}
