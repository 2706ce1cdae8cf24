/*
 * Plays the server end of the LCD protocol over non-blocking loopback sockets, on the caller's
 * thread. pump() takes in waiting clients, reads what has arrived, cuts it into lines and sends
 * each line's reply, so a test has to call it again and again while its client works. Closed
 * connections stay in the vector with a descriptor of -1, and their lines can still be read.
 */
#include "support/FakeLcdServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include <array>

FakeLcdServer::FakeLcdServer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Zeroing leaves sin_port at 0, so the kernel picks a free port; getsockname() below reads
    // back which one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // After a failure m_listener is -1 and m_port stays 0, so listening() tells the test that
        // there is no server.
        stopListening();
        return;
    }
    m_port = ntohs(address.sin_port);
}

FakeLcdServer::~FakeLcdServer() {
    closeConnections();
    stopListening();
}

void FakeLcdServer::pump() {
    while (m_listener >= 0) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            break;
        }
        m_connections.push_back({fd, {}, {}});
    }
    for (Connection& connection : m_connections) {
        std::array<char, 4096> buffer{};
        while (connection.fd >= 0) {
            const ssize_t got = ::recv(connection.fd, buffer.data(), buffer.size(), 0);
            if (got <= 0) {
                // A result of 0 means the client closed. EAGAIN only means that everything was
                // read, and after EINTR the rest waits for the next pump().
                if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    ::close(connection.fd);
                    connection.fd = -1;
                }
                break;
            }
            connection.pending.append(buffer.data(), got);
        }
        qsizetype end = 0;
        // A read may end inside a line, so the tail stays in pending: "hello\nscr" yields the line
        // "hello" and keeps "scr" for the next bytes.
        while ((end = connection.pending.indexOf('\n')) >= 0) {
            const QByteArray line = connection.pending.left(end);
            connection.pending.remove(0, end + 1);
            connection.lines.append(line);
            const QByteArray reply =
                line == "hello" ? (answerHello ? connectLine : QByteArray()) : answer(line);
            // Lines that came just before the client closed are still recorded and passed to
            // answer(), but there is no socket left to reply on. An empty reply sends nothing,
            // which leaves the client waiting.
            if (connection.fd >= 0 && !reply.isEmpty()) {
                ::send(connection.fd, reply.constData(), static_cast<std::size_t>(reply.size()),
                       MSG_NOSIGNAL);
            }
        }
    }
}

void FakeLcdServer::closeConnections() {
    for (Connection& connection : m_connections) {
        if (connection.fd >= 0) {
            ::close(connection.fd);
            connection.fd = -1;
        }
    }
}

void FakeLcdServer::stopListening() {
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

void FakeLcdServer::send(const QByteArray& bytes) {
    if (!m_connections.empty() && m_connections.back().fd >= 0) {
        ::send(m_connections.back().fd, bytes.constData(), static_cast<std::size_t>(bytes.size()),
               MSG_NOSIGNAL);
    }
}

QList<QByteArray> FakeLcdServer::received(const QByteArray& verb) const {
    QList<QByteArray> lines;
    if (m_connections.empty()) {
        return lines;
    }
    for (const QByteArray& line : m_connections.back().lines) {
        // The space keeps longer verbs out: "screen" does not match "screen_add s".
        if (line.startsWith(verb + ' ') || line == verb) {
            lines.append(line);
        }
    }
    return lines;
}
