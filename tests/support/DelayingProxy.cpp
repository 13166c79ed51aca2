/*
 * Runs the proxy on plain POSIX sockets with one thread per connection. The constructor binds a
 * listener to a free loopback port and starts the accept thread, and each accepted client gets a
 * serving thread. That thread first calls hold, then connects upstream and relays bytes both ways
 * with poll until either side closes. The socket list, guarded by the mutex, lets the destructor
 * shut down every live socket, so that blocked reads end and each thread can be joined.
 */
#include "DelayingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    return address;
}

// Passes what one side sends to the other; false once either side has closed or failed.
bool passOn(int from, int to)
{
    char buffer[16384];
    // One read per ready event; 0 (the peer closed) or an error ends the relay.
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    // write may take only part of the buffer, so the rest is written until all of got is through.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t n = write(to, buffer + sent, size_t(got - sent));
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

} // namespace

DelayingProxy::DelayingProxy(int upstreamPort, std::function<void(int)> hold)
    : m_upstreamPort(upstreamPort), m_hold(std::move(hold))
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system pick a free port, which getsockname then reads back into address.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0
        || listen(m_listener, 16) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

DelayingProxy::~DelayingProxy()
{
    // The flag comes first; shutting down the listener then makes the blocked accept fail, so
    // acceptLoop returns and can be joined.
    m_stopping = true;
    if (m_listener >= 0)
        shutdown(m_listener, SHUT_RDWR);
    if (m_acceptor.joinable())
        m_acceptor.join();
    {
        // Shut down, not closed: each serve thread closes its own sockets and removes them from
        // the list.
        const std::lock_guard lock(m_mutex);
        for (int s : m_sockets)
            shutdown(s, SHUT_RDWR);
    }
    // Joined only after the acceptor, so no thread is added while the list is walked.
    for (std::thread& t : m_threads)
        t.join();
    if (m_listener >= 0)
        close(m_listener);
}

void DelayingProxy::acceptLoop()
{
    while (!m_stopping) {
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        // Numbering starts at 1 because the counter is incremented before its value is taken.
        const int number = ++m_connections;
        const std::lock_guard lock(m_mutex);
        m_sockets.push_back(client);
        m_threads.emplace_back([this, client, number] { serve(client, number); });
    }
}

void DelayingProxy::serve(int client, int number)
{
    // hold runs on this connection's own thread, so a slow hold delays only this connection, whose
    // client is already accepted and waiting.
    m_hold(number);
    const int upstream = socket(AF_INET, SOCK_STREAM, 0);
    {
        const std::lock_guard lock(m_mutex);
        m_sockets.push_back(upstream);
    }
    const sockaddr_in address = loopback(m_upstreamPort);
    // Skipped when the proxy began stopping while hold ran.
    if (!m_stopping && connect(upstream, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
        for (bool open = true; open && !m_stopping;) {
            // The 200 ms timeout lets the loop see m_stopping even when no data comes.
            if (poll(fds, 2, 200) < 0)
                break;
            if (fds[0].revents)
                open = passOn(client, upstream);
            if (open && fds[1].revents)
                open = passOn(upstream, client);
        }
    }
    // Under the mutex, so the destructor never shuts down a descriptor after it has been closed
    // here.
    const std::lock_guard lock(m_mutex);
    shutdown(client, SHUT_RDWR);
    shutdown(upstream, SHUT_RDWR);
    m_sockets.remove(client);
    m_sockets.remove(upstream);
    close(client);
    close(upstream);
}
