#include "data/ConnectionParams.h"

#include "data/SessionState.h"

ConnectionParams ConnectionParams::fromSession(const SessionState& session)
{
    ConnectionParams p;
    p.path = session.databasePath;
    p.server = session.serverAddress;
    p.user = session.sessionUser;
    p.password = session.sessionPassword;
    p.role = session.sessionRole;
    p.protocol = session.serverProtocol == SessionState::TcpIp ? Protocol::TcpIp : Protocol::Local;
    return p;
}

bool ConnectionParams::embedded() const
{
    return protocol != Protocol::TcpIp || server.trimmed().isEmpty();
}

QString ConnectionParams::attachString() const
{
    return embedded() ? path : server.trimmed() + QLatin1Char(':') + path;
}
