#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

// A TCP proxy on 127.0.0.1 in front of a server on loopback that holds every new connection before
// passing it on, as a slow server or network does. Each connection, numbered from 1 in the order it
// came, is handed to `hold` on a thread of its own and passed on once `hold` returns (the client has
// meanwhile connected and is waiting for the server's answer). Everything stops when it goes.
class DelayingProxy {
public:
    DelayingProxy(int upstreamPort, std::function<void(int connection)> hold);
    ~DelayingProxy();
    DelayingProxy(const DelayingProxy&) = delete;
    DelayingProxy& operator=(const DelayingProxy&) = delete;

    // 0 when it could not listen.
    int port() const { return m_port; }
    // How many connections it has taken.
    int connections() const { return m_connections; }

private:
    void acceptLoop();
    void serve(int client, int number);

    int m_upstreamPort;
    std::function<void(int)> m_hold;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    std::list<int> m_sockets;          // open sockets, shut down when the proxy goes
    std::list<std::thread> m_threads;  // one a connection
    std::thread m_acceptor;
};
