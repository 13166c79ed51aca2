#pragma once
#include "shell/SessionState.h"

#include <QStringList>

// The users of the database server, read as SYSDBA, less the two administrative users.
class TDataModuleSec {
public:
    explicit TDataModuleSec(const SessionState& session);
    // Fills UserNames; true when it holds at least one name. Any error gives an empty list.
    bool LoadSecurityUsers();
    QStringList UserNames;

private:
    const SessionState& m_session;
};
