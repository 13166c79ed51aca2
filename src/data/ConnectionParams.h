#pragma once
#include <QString>

struct SessionState;

// Where and as whom a data module attaches. Data modules receive these, never the window.
struct ConnectionParams {
    enum class Protocol { Local, TcpIp };

    QString path;       // database file
    QString server;     // empty or "localhost": the embedded engine (with the local protocol)
    QString user;
    QString password;
    QString role;
    Protocol protocol = Protocol::Local;

    // TCP/IP with a server address attaches to "server:path"; anything else opens the plain path with
    // the embedded engine.
    static ConnectionParams fromSession(const SessionState& session);

    bool embedded() const;
    // The database name given to the client library.
    QString attachString() const;
};
