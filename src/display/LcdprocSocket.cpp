/*
 * Turns an LCDproc address into socket addresses and probes whether a server answers there.
 * Numeric hosts are converted directly and names go through the system resolver. The probe uses
 * only the numeric conversion, so a host name makes it return false without a lookup. Its connect
 * and reply waits share one deadline.
 */
#include "display/LcdprocSocket.h"

#include "common/UniqueFd.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <cerrno>

#include <array>
#include <cstring>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for events on fd until deadline; false when they did not come.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // The time left is worked out again on each pass, so signals cannot stretch the wait.
        // Rounding up turns a remaining 0.4 ms into a 1 ms poll instead of a busy loop with a zero
        // timeout.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd waiter{fd, events, 0};
        const int ready = ::poll(&waiter, 1, static_cast<int>(left));
        if (ready > 0) {
            // poll also reports errors and hang-ups that were not asked for; alone they count as
            // failure.
            return (waiter.revents & events) != 0;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

LcdprocSocketAddress lcdprocSocketAddress(const LcdprocAddress& address) {
    LcdprocSocketAddress result;
    const QByteArray host = address.host.toLatin1();
    auto* v4 = reinterpret_cast<sockaddr_in*>(&result.storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&result.storage);
    // Both pointers view the same storage, so IPv4 is tried first and IPv6 only when that fails.
    // The length stays 0 unless one of them parses.
    if (::inet_pton(AF_INET, host.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(address.port);
        result.length = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, host.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(address.port);
        result.length = sizeof(sockaddr_in6);
    }
    return result;
}

std::vector<LcdprocSocketAddress> lcdprocResolve(const LcdprocAddress& address) {
    // Names under .invalid never resolve, so no resolver is asked about them.
    if (address.host.compare(QLatin1String("invalid"), Qt::CaseInsensitive) == 0 ||
        address.host.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive)) {
        return {};
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver may list the same address once per type. The port is
    // passed as digits, so the numeric flag spares a service name lookup.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray host = address.host.toLatin1();
    const QByteArray port = QByteArray::number(address.port);
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0) {
        return {};
    }
    // Frees the resolver's list on every way out; the entries are copied into the result before
    // that.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    std::vector<LcdprocSocketAddress> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if ((entry->ai_family == AF_INET || entry->ai_family == AF_INET6) &&
            entry->ai_addrlen <= sizeof(sockaddr_storage)) {
            LcdprocSocketAddress one;
            std::memcpy(&one.storage, entry->ai_addr, entry->ai_addrlen);
            one.length = entry->ai_addrlen;
            addresses.push_back(one);
        }
    }
    return addresses;
}

bool lcdprocAnswers(const LcdprocAddress& address, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    const LcdprocSocketAddress target = lcdprocSocketAddress(address);
    if (target.length == 0) {
        return false;
    }
    UniqueFd socket(
        ::socket(target.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.valid()) {
        return false;
    }
    // A non-blocking connect usually reports EINPROGRESS. Becoming writable then only means that
    // the attempt has ended, so SO_ERROR is read to tell success from refusal.
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&target.storage),
                  target.length) != 0) {
        if (errno != EINPROGRESS || !waitFor(socket.get(), POLLOUT, deadline)) {
            return false;
        }
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            return false;
        }
    }
    static constexpr char kHello[] = "hello\n";
    // The array's size counts the closing NUL, so 6 of its 7 bytes are sent. MSG_NOSIGNAL turns a
    // connection closed by the peer into an error instead of a SIGPIPE that could end the process.
    if (::send(socket.get(), kHello, sizeof kHello - 1, MSG_NOSIGNAL) != sizeof kHello - 1) {
        return false;
    }
    LcdprocReplyReader reader;
    std::array<char, 512> buffer{};
    while (waitFor(socket.get(), POLLIN, deadline)) {
        const ssize_t got = ::recv(socket.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        // Zero means the peer closed the connection. A wake-up without data or a signal goes back
        // to waiting under the same deadline.
        if (got <= 0) {
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            return false;
        }
        reader.append(QByteArrayView(buffer.data(), got));
        // One read can hold several replies or part of one, so complete lines are drained before
        // reading again and the reader keeps the tail. Kinds other than the three tested here are
        // skipped.
        while (const std::optional<LcdprocReply> reply = reader.next()) {
            if (reply->kind == LcdprocReply::Kind::Connect) {
                return true;
            }
            if (reply->kind == LcdprocReply::Kind::Unreadable ||
                reply->kind == LcdprocReply::Kind::Huh) {
                return false;
            }
        }
    }
    return false;
}
