/*
 * Written bytes only change m_display; all progress on the socket happens in service(), which
 * takes m_link from Waiting over Resolving (host names only), Connecting and Greeting to Ready and
 * then sends picture changes through m_out. drop() leads from a failure back to Waiting, and
 * close() to Closed. m_awaiting counts the commands not yet answered and m_waitingSince times the
 * wait for a connection or a reply. Both restart with each connection.
 */
#include "display/LcdprocDisplayDevice.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <cerrno>
#include <cstdio>

#include <array>
#include <thread>
#include <utility>

namespace {

// Bounds one round of reading, so a chatty server cannot hold the tick.
constexpr qsizetype kReadPerService = 16 * 1024;

void logLine(const QString& text) {
    std::fprintf(stderr, "orvanta: lcdproc: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

LcdprocDisplayDevice::LcdprocDisplayDevice(Timing timing, const MonotonicClock& clock,
                                           Resolver resolver)
    : m_timing(timing), m_clock(clock), m_resolver(std::move(resolver)) {
    m_timer.setInterval(m_timing.serviceInterval);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { service(); });
}

LcdprocDisplayDevice::~LcdprocDisplayDevice() {
    close();
}

bool LcdprocDisplayDevice::open(const QString& portName, const LineSettings&) {
    // Ends an earlier session first. m_display is left alone, so the picture survives a reopen.
    close();
    m_address = parseLcdprocPortName(portName);
    if (!m_address) {
        return false;
    }
    m_link = Link::Waiting;
    m_nextAttempt = m_clock.now();
    // A new open() may log the same failure again.
    m_lastLogged.clear();
    service();
    if (m_timing.serviceInterval.count() > 0) {
        m_timer.start();
    }
    return true;
}

void LcdprocDisplayDevice::close() {
    m_timer.stop();
    if (m_link == Link::Ready) {
        // The line feeds of a quit or a suspend clear the picture before the
        // screen goes, as they clear a serial display.
        if (m_out.isEmpty()) {
            // Changes are added only when no earlier commands wait; otherwise the removal simply
            // follows those.
            m_out += m_screen.changes(m_display);
        }
        m_out += m_screen.removal();
        // flush() may call drop() and leave the link Waiting; the resets below end in Closed
        // either way.
        flush();
    }
    if (m_socket.valid()) {
        ::shutdown(m_socket.get(), SHUT_WR);
    }
    m_socket.reset();
    m_out.clear();
    m_reader.reset();
    m_awaiting = 0;
    m_address.reset();
    m_resolution.reset();
    m_candidates.clear();
    m_link = Link::Closed;
}

SerialDevice::WriteResult LcdprocDisplayDevice::writeByte(std::uint8_t byte,
                                                          std::chrono::milliseconds) {
    if (m_link == Link::Closed) {
        return WriteResult::Failed;
    }
    m_display.feed(byte);
    // Also without a server: the model keeps up with the writer, and CSerial never sees a timeout
    // from this device.
    return WriteResult::Written;
}

std::ptrdiff_t LcdprocDisplayDevice::writeAvailable(const std::uint8_t* bytes,
                                                    std::ptrdiff_t count) {
    if (m_link == Link::Closed) {
        return -1;
    }
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        m_display.feed(bytes[i]);
    }
    return count;
}

// Zero tells CSerial::pump() that the port has drained.
int LcdprocDisplayDevice::pendingOutput() {
    return 0;
}

void LcdprocDisplayDevice::service() {
    const TimePoint now = m_clock.now();
    // Separate tests rather than else branches, as each step can change m_link: a numeric address
    // can go from Waiting to Greeting in one round.
    if (m_link == Link::Waiting && now >= m_nextAttempt) {
        startAttempt(now);
    }
    if (m_link == Link::Resolving) {
        takeResolution(now);
    }
    if (m_link == Link::Connecting) {
        finishConnect(now);
    }
    if (m_link != Link::Greeting && m_link != Link::Ready) {
        return;
    }
    readReplies(now);
    // Model changes made 30 and 60 ms after an update go out together in the first round at or
    // after 100 ms, with the default interval.
    if (m_link == Link::Ready && m_out.isEmpty() && now - m_lastUpdate >= m_timing.updateInterval &&
        m_screen.hasChanges(m_display)) {
        queue(m_screen.changes(m_display), now);
        m_lastUpdate = now;
    }
    flush();
    // The link is tested again because flush() may have dropped it.
    if ((m_link == Link::Greeting || m_link == Link::Ready) && m_awaiting > 0 &&
        now - m_waitingSince >= m_timing.replyTimeout) {
        drop(now, QStringLiteral("no reply from the server"));
    }
}

void LcdprocDisplayDevice::startAttempt(TimePoint now) {
    m_candidates.clear();
    m_candidate = 0;
    const LcdprocSocketAddress numeric = lcdprocSocketAddress(*m_address);
    // A numeric address needs no lookup and therefore no thread.
    if (numeric.length != 0) {
        m_candidates.push_back(numeric);
        startConnect(now);
        return;
    }
    auto resolution = std::make_shared<Resolution>();
    m_resolution = resolution;
    m_link = Link::Resolving;
    // The thread gets copies of the resolver and the address and a share of the result, and uses
    // nothing of the device, which may be gone when the lookup ends.
    std::thread([resolution, resolver = m_resolver, address = *m_address] {
        std::vector<LcdprocSocketAddress> addresses = resolver(address);
        // Locked only after the lookup, so takeResolution() never waits for a slow resolver.
        const std::lock_guard<std::mutex> guard(resolution->lock);
        resolution->addresses = std::move(addresses);
        resolution->done = true;
    }).detach();
}

void LcdprocDisplayDevice::takeResolution(TimePoint now) {
    {
        // The inner block releases the lock before m_resolution.reset(), which may destroy the
        // mutex.
        const std::lock_guard<std::mutex> guard(m_resolution->lock);
        if (!m_resolution->done) {
            return;
        }
        m_candidates = std::move(m_resolution->addresses);
    }
    m_resolution.reset();
    if (m_candidates.empty()) {
        drop(now, QStringLiteral("%1 does not resolve").arg(m_address->host));
        return;
    }
    m_candidate = 0;
    startConnect(now);
}

void LcdprocDisplayDevice::startConnect(TimePoint now) {
    // Starts at m_candidate, so connectFailed() can resume with the next address; those that fail
    // at once are passed over here.
    for (; m_candidate < m_candidates.size(); ++m_candidate) {
        const LcdprocSocketAddress& address = m_candidates[m_candidate];
        UniqueFd socket(
            ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!socket.valid()) {
            continue;
        }
        // Sends the short commands without delay instead of collecting them.
        const int noDelay = 1;
        ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        // A non-blocking connect usually reports EINPROGRESS; finishConnect() learns the outcome
        // later.
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address.storage),
                      address.length) != 0 &&
            errno != EINPROGRESS) {
            continue;
        }
        m_socket = std::move(socket);
        m_link = Link::Connecting;
        m_waitingSince = now;
        return;
    }
    // No reason is given, so an absent server is retried without a log line.
    drop(now);
}

// The next address of the name, if any, else the usual wait before trying again.
void LcdprocDisplayDevice::connectFailed(TimePoint now) {
    m_socket.reset();
    if (++m_candidate < m_candidates.size()) {
        startConnect(now);
    } else {
        drop(now);
    }
}

void LcdprocDisplayDevice::finishConnect(TimePoint now) {
    pollfd waiter{m_socket.get(), POLLOUT, 0};
    if (::poll(&waiter, 1, 0) <= 0) {
        // The reply timeout also limits each connection attempt.
        if (now - m_waitingSince >= m_timing.replyTimeout) {
            connectFailed(now);
        }
        return;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // The socket turns writable after a failed connect too; only SO_ERROR tells the two apart.
    if (::getsockopt(m_socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        connectFailed(now);
        return;
    }
    m_link = Link::Greeting;
    m_reader.reset();
    queue("hello\n", now);
}

void LcdprocDisplayDevice::readReplies(TimePoint now) {
    std::array<char, 4096> buffer{};
    qsizetype total = 0;
    while (total < kReadPerService) {
        const ssize_t got = ::recv(m_socket.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got == 0) {
            drop(now);
            return;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // EAGAIN means that everything received so far has been read; other errors end the
            // connection.
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                drop(now);
            }
            break;
        }
        total += got;
        m_reader.append(QByteArrayView(buffer.data(), got));
        while (const std::optional<LcdprocReply> reply = m_reader.next()) {
            // False means that drop() has reset the socket and the reader, so neither may be used
            // further in this round.
            if (!takeReply(*reply, now)) {
                return;
            }
        }
    }
}

bool LcdprocDisplayDevice::takeReply(const LcdprocReply& reply, TimePoint now) {
    using Kind = LcdprocReply::Kind;
    switch (reply.kind) {
        case Kind::Connect:
            // A repeated greeting must not register the screen a second time.
            if (m_link != Link::Greeting) {
                return true;
            }
            --m_awaiting;
            m_waitingSince = now;
            m_link = Link::Ready;
            m_screen.setPanel(reply.width, reply.height);
            // The model took bytes while there was no connection, so the first picture sent is the
            // current one.
            queue(m_screen.registration() + m_screen.changes(m_display), now);
            m_lastUpdate = now;
            return true;
        case Kind::Success:
            // A surplus "success" must not take the count below zero. Each counted reply restarts
            // the wait, so a slow server that keeps answering is kept.
            if (m_awaiting > 0) {
                --m_awaiting;
                m_waitingSince = now;
            }
            return true;
        case Kind::Listen:
        case Kind::Ignore:
        case Kind::Key:
        case Kind::MenuEvent:
            return true;
        case Kind::Huh:
        case Kind::Unreadable:
            break;
    }
    // The text is built before drop() runs, because drop() clears the reader's last line.
    drop(now, QStringLiteral("unexpected reply \"%1\"").arg(lcdprocLogText(m_reader.lastLine())));
    return false;
}

void LcdprocDisplayDevice::queue(const QByteArray& commands, TimePoint now) {
    // The wait starts only when nothing was outstanding; otherwise steady updates would keep
    // postponing the timeout.
    if (m_awaiting == 0) {
        m_waitingSince = now;
    }
    // One reply is expected per newline: three commands in one call add 3 and need three "success"
    // lines.
    m_awaiting += static_cast<int>(commands.count('\n'));
    m_out += commands;
}

void LcdprocDisplayDevice::flush() {
    while (!m_out.isEmpty() && m_socket.valid()) {
        // MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE that ends the
        // process.
        const ssize_t sent =
            ::send(m_socket.get(), m_out.constData(), static_cast<std::size_t>(m_out.size()),
                   MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            // A partial send keeps the rest, in order, for the next pass or the next service().
            m_out.remove(0, sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                drop(m_clock.now());
            }
            return;
        }
    }
}

void LcdprocDisplayDevice::drop(TimePoint now, const QString& reason) {
    // A server that refuses the same way at every reconnect is told once.
    if (!reason.isEmpty() && reason != m_lastLogged) {
        logLine(reason);
        m_lastLogged = reason;
    }
    m_socket.reset();
    // The rest of a command meant for the old connection must not open the new one.
    m_out.clear();
    m_reader.reset();
    m_awaiting = 0;
    m_resolution.reset();
    m_link = Link::Waiting;
    m_nextAttempt = now + m_timing.reconnectInterval;
}
