#pragma once
#include <QString>

// Points the Firebird client at the configuration folder beside the program (firebird/firebird.conf,
// ServerMode = SuperClassic) unless the user has set FIREBIRD already. Every process that opens the
// database file must run in the same mode, so both programs call this first in main(); gbak started by
// DbMinder inherits the variable. It also gives the process a UTF-8 character set whatever the caller's
// locale, so that file names with non-ASCII characters reach the client library intact. Returns the
// folder in force.
QString setupFirebirdEnvironment();
// The same for an explicit program folder (tests, tools started from elsewhere).
QString setupFirebirdEnvironment(const QString& programDir);

// A connection through a server (a database or the service manager) waits at most this long for the
// server's answer: a server that accepts the connection and never answers must not hold a program
// for minutes. The programs ask for it on every attach; gbak gets it from firebird.conf
// (ConnectionTimeout), which is read by every client pointed at that folder.
inline constexpr int ConnectTimeoutSeconds = 10;
// Whether a failed connection that took elapsedMs ran out of that wait, rather than being refused
// by the server's own quicker answer (which names its reason itself).
bool connectWaitRanOut(qint64 elapsedMs);
// What the user is told then: the server that kept them waiting, and for how long.
QString serverDidNotAnswer(const QString& server);

// The embedded engine keeps its lock files in a folder of the group "firebird". A user outside that
// group gets the engine's bare "Permission denied" on that folder; this is the cause and the fix, for
// the user the process runs as.
QString engineLockFolderRefused(const QString& folder);
