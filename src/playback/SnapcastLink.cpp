/*
 * Brings a non-blocking TCP connect to completion over several ticks, then hands the socket to a
 * thread that writes audio bytes. A socket being connected sits in m_pending, which only start(),
 * advance() and close() touch. Once it is up, it moves to m_connected under m_mutex, where write()
 * finds it. A failed write drops the socket and raises m_broken, and the next advance() turns that
 * into the Failed state.
 */
#include "playback/SnapcastLink.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace {

// A server that stops reading holds a write no longer than this before the
// connection counts as lost.
constexpr int kWriteLimitSeconds = 2;

QString tr(const char* text) {
    return QCoreApplication::translate("SnapcastLink", text);
}

}  // namespace

SnapcastLink::~SnapcastLink() {
    close();
}

// Drops any earlier connection first, then tries only the first address the lookup returns. The
// closing advance() lets a connect that has already finished show as Connected in the same call.
void SnapcastLink::start(const QString& host, int port, std::chrono::milliseconds now) {
    close();
    m_failure.clear();
    m_startedAt = now;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int resolved =
        ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (resolved != 0 || found == nullptr) {
        fail(tr("%1 is not known: %2").arg(host, QString::fromLocal8Bit(gai_strerror(resolved))));
        return;
    }
    UniqueFd fd(::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                         found->ai_protocol));
    const int connected = fd.valid() ? ::connect(fd.get(), found->ai_addr, found->ai_addrlen) : -1;
    // Saved before freeaddrinfo(), which may change errno. It holds the error of socket() when no
    // descriptor was made, else that of connect().
    const int error = errno;
    ::freeaddrinfo(found);
    if (connected != 0 && error != EINPROGRESS) {
        fail(QString::fromLocal8Bit(std::strerror(error)));
        return;
    }
    m_pending = std::move(fd);
    m_state = State::Connecting;
    advance(now);
}

SnapcastLink::State SnapcastLink::advance(std::chrono::milliseconds now) {
    if (m_state == State::Connected && m_broken.load()) {
        // close() comes before fail() because it sets the state to Idle, which would overwrite
        // Failed.
        close();
        fail(tr("The server closed the connection."));
    }
    if (m_state != State::Connecting) {
        return m_state;
    }
    // A timeout of 0 only asks and never waits. POLLOUT is reported once the connect has ended,
    // well or badly, so SO_ERROR below tells which.
    pollfd watch{m_pending.get(), POLLOUT, 0};
    if (::poll(&watch, 1, 0) <= 0) {
        if (now - m_startedAt >= kConnectLimit) {
            m_pending.reset();
            fail(tr("No answer."));
        }
        return m_state;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_pending.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        m_pending.reset();
        fail(QString::fromLocal8Bit(std::strerror(error != 0 ? error : errno)));
        return m_state;
    }
    // Blocking from now on, within a limit: the streaming thread writes in
    // the pace of the stream and must neither spin nor hang.
    const int flags = ::fcntl(m_pending.get(), F_GETFL);
    ::fcntl(m_pending.get(), F_SETFL, flags & ~O_NONBLOCK);
    const timeval limit{kWriteLimitSeconds, 0};
    ::setsockopt(m_pending.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const int on = 1;
    ::setsockopt(m_pending.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Cleared before the socket is handed over: from then on a write() may fail at once, and
    // clearing it later would lose that failure.
    m_broken = false;
    {
        const std::lock_guard lock(m_mutex);
        m_connected = std::move(m_pending);
    }
    m_state = State::Connected;
    return m_state;
}

void SnapcastLink::close() {
    m_pending.reset();
    {
        // Waits for a write() in progress, so the descriptor is not closed while send() is using
        // it.
        const std::lock_guard lock(m_mutex);
        m_connected.reset();
    }
    m_broken = false;
    m_state = State::Idle;
}

void SnapcastLink::fail(const QString& reason) {
    m_failure = reason;
    m_state = State::Failed;
}

void SnapcastLink::write(const void* data, std::size_t size) {
    const std::lock_guard lock(m_mutex);
    if (!m_connected.valid()) {
        return;
    }
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(m_connected.get(), bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        // A send() that runs into the time limit with nothing sent returns -1 and also ends here.
        // A partial send goes on with the remaining bytes.
        if (sent <= 0) {
            m_connected.reset();
            m_broken = true;
            return;
        }
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
}
