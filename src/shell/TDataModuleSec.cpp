#include "shell/TDataModuleSec.h"

TDataModuleSec::TDataModuleSec(const SessionState& session) : m_session(session) {}

bool TDataModuleSec::LoadSecurityUsers()
{
    // The reading of the server's users arrives with the logon dialog; until then no users are known,
    // which start-up treats as an unreadable security database.
    UserNames.clear();
    return false;
}
