/*
 * Relays TCP bytes between loopback clients and an upstream port, on one thread that polls the
 * listener and the connections that are not stalled. The constructor binds a port and starts that
 * thread; the destructor stops and joins it before closing the sockets. Other threads reach the
 * running relay through atomic flags and a mutex around the accept times, so the list of links
 * needs no lock.
 */
#include "support/StallingProxy.h"

#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Passes what from has to to; false when either side is gone.
bool pass(int from, int to) {
    char buffer[16384];
    const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
    if (got <= 0) {
        return false;
    }
    // send may take fewer bytes than offered: if 10000 of 16384 go out, the next turn sends the
    // remaining 6384. MSG_NOSIGNAL turns a vanished peer into an error return, where SIGPIPE would
    // end the whole test process.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t n = ::send(to, buffer + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    return true;
}

}  // namespace

StallingProxy::StallingProxy(int upstreamPort) : m_upstreamPort(upstreamPort) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free port, which getsockname then writes back into address.
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // On failure m_port stays 0 and no thread exists, which is why the destructor asks
        // joinable() first.
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

StallingProxy::~StallingProxy() {
    // The thread sees this within about one poll timeout of 20 ms; joining it first makes m_links
    // free to touch here.
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    for (const Link& link : m_links) {
        ::close(link.client);
        ::close(link.upstream);
    }
    ::close(m_listener);
}

QString StallingProxy::through(const QString& address) const {
    QUrl url(address);
    url.setPort(m_port);
    return url.toString();
}

void StallingProxy::stall() {
    m_stallNow = true;
}

std::vector<StallingProxy::Clock::time_point> StallingProxy::accepted() const {
    const std::lock_guard lock(m_mutex);
    return m_accepted;
}

void StallingProxy::run() {
    while (!m_stop) {
        // exchange clears the request as it is taken, so links accepted in later rounds start
        // unstalled.
        if (m_stallNow.exchange(false)) {
            for (Link& link : m_links) {
                link.stalled = true;
            }
        }
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        // Runs parallel to fds and gives the link index of each entry; entry 0 is a placeholder
        // for the listener. With link 0 stalled and link 1 live it holds 0, 1, 1.
        std::vector<std::size_t> owners{0};
        for (std::size_t i = 0; i < m_links.size(); ++i) {
            if (!m_links[i].stalled) {
                fds.push_back({m_links[i].client, POLLIN, 0});
                fds.push_back({m_links[i].upstream, POLLIN, 0});
                owners.insert(owners.end(), {i, i});
            }
        }
        if (::poll(fds.data(), fds.size(), 20) <= 0) {
            continue;
        }
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = loopback(m_upstreamPort);
            if (client >= 0 && upstream >= 0 &&
                ::connect(upstream, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                    0) {
                m_links.push_back({client, upstream, false});
                const std::lock_guard lock(m_mutex);
                m_accepted.push_back(Clock::now());
            } else {
                ::close(client);
                ::close(upstream);
            }
        }
        // Broken links are only marked while fds is walked, because owners holds indexes that an
        // erase would shift.
        std::vector<bool> broken(m_links.size(), false);
        for (std::size_t f = 1; f < fds.size(); ++f) {
            if ((fds[f].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            const Link& link = m_links[owners[f]];
            const int to = fds[f].fd == link.client ? link.upstream : link.client;
            if (!pass(fds[f].fd, to)) {
                broken[owners[f]] = true;
            }
        }
        // Going backwards keeps the indexes still to be visited valid: with 0 and 2 broken,
        // erasing 2 leaves 0 in place.
        for (std::size_t i = m_links.size(); i-- > 0;) {
            if (broken[i]) {
                ::close(m_links[i].client);
                ::close(m_links[i].upstream);
                m_links.erase(m_links.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}
