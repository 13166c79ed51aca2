#pragma once
#include "data/ConnectionParams.h"

#include <QProcess>
#include <QString>
#include <memory>

namespace LogonTestSupport {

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
