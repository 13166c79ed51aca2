#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <cstdint>

// The users attached to the estimating database. The listing attaches as the database owner KELMDBA,
// who sees every attachment of every process and computer in the monitoring tables, and leaves out
// the server's own attachments and its own. The attach is waited for as every connection is: with
// the windows kept painted and the wait shown.

// The client library's status vector of one listing.
using StatusVector = std::array<intptr_t, 20>;

// The database name the listing attaches to: "server:path" over TCP/IP, otherwise the path alone.
QString AttachedUsersConnectionString(int protocol, const QString& server, const QString& path);

// The distinct user names attached to the database, in the order they attached, followed by one
// last line holding their number. The password may be given scrambled. Failures raise DbError with
// the client library's messages for the status vector.
QStringList ListAttachedUsers(const QString& connectionString, const QString& userName, const QString& password);
// The same with the caller's status vector, which holds the outcome of the last client call.
QStringList ListAttachedUsers(StatusVector& status, const QString& connectionString, const QString& userName,
                              const QString& password);

// The names of a listing: every line but the last (the count).
QStringList AttachedUserNames(const QStringList& listing);

// The number of distinct users attached to the estimating database; nothing when they could not be
// listed.
std::optional<int> AttachedUserCount(int protocol, const QString& server, const QString& path);
// Tells that the attached users could not be listed ("Error Logging on to Database!...") and
// terminates the program.
void AttachedUserCountFailed();
// The number of distinct users attached to the estimating database. On any error it shows
// "Error Logging on to Database!..." , terminates the program and returns 0.
int CountConnectedUsers(int protocol, const QString& server, const QString& path);

inline constexpr const char* ErrorLoggingOnMessage =
    "Error Logging on to Database!\r\rTry Checking the following:\rCheck Firebird Server is Running\r"
    "Check Database Path Settings\rIf Networked, Check Server Connection\r"
    "If Networked, Check Firewall is not Blocking Access\rCheck Permissions";
