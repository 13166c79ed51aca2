#pragma once
#include "platform/WindowBounds.h"
#include "data/SessionState.h"

#include <QStringList>

// The decisions of the start-up sequence, kept apart from the window so that each rule can be
// checked on its own.
namespace StartupRules {

// User, password and role from the first three arguments (after the program name), cut to their
// lengths and taken exactly as typed.
void applyCommandLine(SessionState& session, const QStringList& arguments);

// The database file is asked for only for the local engine ("localhost" exactly, or no server) when
// no file exists at the path; any other server name names a file on that server.
bool needsDatabasePrompt(const QString& serverAddress, bool fileExists);

enum class Logon { BuiltInUser, LogonDialog, CommandLineUser };
struct LogonDecision {
    bool countAttachedUsers;   // the count is taken whenever the server has users
    Logon logon;
};
LogonDecision decideLogon(bool usersExist, bool userGiven);

inline constexpr const char* BuiltInUser = "NONAME";
inline constexpr const char* BuiltInPassword = "quenchar";
inline constexpr const char* BuiltInRole = "SUPERVISOR";

// The main window's rectangle in section FormSize: frmMainTop, frmMainLeft, ...
inline constexpr const char* BoundsPrefix = "frmMain";

inline constexpr QSize DefaultSize{786, 586};

}
