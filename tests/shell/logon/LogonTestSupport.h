#pragma once
#include "data/ConnectionParams.h"

#include <QProcess>
#include <QString>
#include <memory>

class FirebirdServer;
struct SessionState;

namespace LogonTestSupport {

// The start of every logon test: the Firebird client set up as the programs do, scripted dialogs,
// a server of the test's own with an estimating database, and a session that reaches that database
// over TCP/IP. Throws AppError when the server cannot be started.
std::unique_ptr<FirebirdServer> startServer(QString& database, SessionState& session);

// Ends a termination a test has provoked: dialogs answer again, and the quit request that
// termination posted is consumed so that later modal dialogs run.
void resetTermination();

// An isql of its own attached to a database (a plain path: embedded; "host/port:path": a server)
// as the user; it stays attached until detachOtherProcess. Returns once the monitoring tables,
// read through monitor (the database owner or SYSDBA), list the attachment of that process.
std::unique_ptr<QProcess> attachWithIsql(const QString& attachString, const QString& user, const QString& password,
                                         const ConnectionParams& monitor);

// Ends such a process: its input closes, so the client detaches and ends.
void detachOtherProcess(QProcess& process);

// Attachments of a process to the database of monitor.
int attachmentsOfProcess(const ConnectionParams& monitor, qint64 pid);

}
