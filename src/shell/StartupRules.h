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
// Added to the messages of that prompt: the file that was looked for, and the command (the creation
// program beside this one) that creates a database there.
QString createDatabaseHint(const QString& databasePath, const QString& programDir);

// What start-up learnt of the server's users: some, none but the administrators, or nothing (the
// server would not let them be read).
enum class ServerUsers { Listed, None, Unreadable };
enum class Logon { BuiltInUser, LogonDialog, CommandLineUser };
struct LogonDecision {
    bool countAttachedUsers;   // the count is taken whenever the server's users were listed
    Logon logon;
};
// Users the program could not read may still exist: the dialog lets the server check the logon.
LogonDecision decideLogon(ServerUsers users, bool userGiven);

inline constexpr const char* BuiltInUser = "NONAME";
inline constexpr const char* BuiltInPassword = "quenchar";
inline constexpr const char* BuiltInRole = "SUPERVISOR";

// The main window's rectangle in section FormSize: frmMainTop, frmMainLeft, ...
inline constexpr const char* BoundsPrefix = "frmMain";

inline constexpr QSize DefaultSize{786, 586};

}
