#pragma once
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/SessionState.h"

#include <QStringList>
#include <optional>

// The users of the database server, less the two administrative users. The server keeps its users
// in its own security database; its SEC$USERS table is read through the estimating database,
// attached as SYSDBA with the session's server, path and protocol.
class TDataModuleSec {
public:
    explicit TDataModuleSec(const SessionState& session);
    ~TDataModuleSec();
    TDataModuleSec(const TDataModuleSec&) = delete;
    TDataModuleSec& operator=(const TDataModuleSec&) = delete;

    // Fills UserNames; true when it holds at least one name. Any error gives an empty list (and, through
    // a server, sets Unreachable or Unreadable).
    bool LoadSecurityUsers();
    QStringList UserNames;
    // Set when the read failed because the estimating database could not be reached through the
    // server at all (no such database, a server that refused or never answered): then there is no
    // telling whether users exist, and nothing else will reach the database either.
    std::optional<DbError> Unreachable;
    // Set when the server answered but would not let the users be read: a workstation without the
    // administrative credentials, or with ones the server refuses. Then nothing says which users exist,
    // and only the server's own check of a user's name and password can.
    bool Unreadable = false;

    // Where and as whom the users are read.
    static ConnectionParams securityParams(const SessionState& session);

private:
    Connection dbSecurity;
};
