/*
 * Serves canned HTTP responses from one background thread on a loopback port, and offers ports
 * that refuse or never answer, for clients that must cope with such peers. A test registers
 * responses by path; the thread accepts one client at a time, records its request, picks the
 * response under a mutex and sends it after releasing the lock. The routes and the recorded
 * requests are shared between both threads and are reached under that mutex. Destruction raises a
 * stop flag and joins the thread before the socket is closed.
 */
#include "support/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Binding to port 0 lets the kernel choose a free port, which getsockname() then reads back. The
// socket is bound but not listening, so connections are refused until the caller listens. The
// caller owns the descriptor; on failure it is closed here before the throw.
int boundLoopbackSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool sendAll(int fd, const QByteArray& data) {
    qsizetype sent = 0;
    while (sent < data.size()) {
        // A send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a vanished
        // client into an error instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(fd, data.constData() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    return true;
}

// The request head, or what arrived of it within a few seconds.
QByteArray readHead(int fd) {
    QByteArray head;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Reading ends at the blank line after the headers, at the size bound, at the deadline or when
    // the client closes. The short poll lets the deadline be checked even when nothing arrives.
    while (!head.contains("\r\n\r\n") && head.size() < 65536 &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        head.append(buffer, n);
    }
    return head;
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    m_listener = boundLoopbackSocket(m_port);
    if (::listen(m_listener, 8) != 0) {
        ::close(m_listener);
        throw std::runtime_error("listen");
    }
    // Started last, because serve() uses the listener at once. Clients may connect as soon as the
    // constructor returns: the kernel queues them until they are accepted.
    m_thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The thread sees the flag within about 50 ms when idle, but an answer in progress can hold
    // the join longer, for its delay for example. The socket may only be closed after the join,
    // since the thread still polls it.
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

// May be called while the server runs. A second response for a path replaces the first, but uses
// already counted for that path remain counted.
void LoopbackHttpServer::route(const QByteArray& path, const Response& response) {
    const std::lock_guard lock(m_mutex);
    m_routes.insert(path, response);
}

void LoopbackHttpServer::redirect(const QByteArray& path, const QByteArray& location, int status) {
    Response response;
    response.status = status;
    response.headers.append("Location: " + location);
    route(path, response);
}

QString LoopbackHttpServer::url(const QByteArray& path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + QString::fromLatin1(path);
}

QList<QByteArray> LoopbackHttpServer::requestedPaths() const {
    // The list is returned as a copy made under the lock, so the caller can read it while the
    // thread records more.
    const std::lock_guard lock(m_mutex);
    return m_paths;
}

QList<QByteArray> LoopbackHttpServer::requestHeads() const {
    const std::lock_guard lock(m_mutex);
    return m_heads;
}

void LoopbackHttpServer::serve() {
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        ++m_connections;
        // The answer runs on this thread, so a delayed or endless one keeps later clients waiting
        // in the queue.
        answer(client);
        ::close(client);
    }
}

void LoopbackHttpServer::answer(int client) {
    const QByteArray head = readHead(client);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    // A request line such as "GET /a HTTP/1.1" has three parts; with fewer, the client is closed
    // without an answer or a record.
    if (requestLine.size() < 3) {
        return;
    }
    const QByteArray path = requestLine.at(1);
    Response response;
    {
        const std::lock_guard lock(m_mutex);
        m_paths.append(path);
        m_heads.append(QByteArray(head).replace('\r', QByteArray()).trimmed());
        const QByteArray withoutQuery = path.split('?').first();
        // A route registered with its query wins; otherwise the query is dropped, so "/a?x=1"
        // falls back to "/a". Uses are counted under the key chosen here.
        const QByteArray key = m_routes.contains(path) ? path : withoutQuery;
        response = m_routes.value(key, Response{404, "not found", {}, true, false});
        // Zero uses means no limit, and then nothing is counted. With a limit of 2 the first two
        // requests are served and the third gets 403.
        if (response.uses > 0 && ++m_used[key] > response.uses) {
            response = Response{403, "used up", {}, true, false};
        }
        if (!response.onlyForUserAgent.isEmpty() &&
            !head.contains("\r\nUser-Agent: " + response.onlyForUserAgent + "\r\n")) {
            response = Response{200,
                                "<!DOCTYPE html>\n<html><body>Listen in your browser</body></html>",
                                {"Content-Type: text/html"},
                                true,
                                false};
        }
    }
    // The lock is already released, so the test can add routes or read the records during the
    // delay.
    if (response.delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(response.delayMs));
    }
    const QByteArray status =
        response.statusLine.isEmpty()
            ? "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status)
            : response.statusLine;
    QByteArray out = status + "\r\nConnection: close\r\n";
    // Without a length the client learns the end of the body from the closing connection.
    if (response.withLength && !response.endless) {
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    for (const QByteArray& line : response.headers) {
        out += line + "\r\n";
    }
    out += "\r\n" + response.body;
    if (!sendAll(client, out) || !response.endless) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // An endless body goes on for at most a minute, so a forgotten client cannot hold the thread
    // for good.
    while (!m_stop && std::chrono::steady_clock::now() < deadline) {
        pollfd p{client, POLLIN, 0};
        // The poll is also the timer: when it runs out one byte is sent, and when the client
        // closes it returns early. Anything the client sends is read and dropped.
        if (::poll(&p, 1, response.byteEveryMs) > 0) {
            char buffer[256];
            if (::recv(client, buffer, sizeof buffer, 0) <= 0) {
                return;
            }
        }
        if (!sendAll(client, "x")) {
            return;
        }
    }
}

// Set in the body: a member initializer would run before m_port's own and be
// overwritten by it.
RefusingPort::RefusingPort() {
    // The port stays bound but never listens, so connections are refused, and holding it keeps
    // other programs from taking it.
    m_socket = boundLoopbackSocket(m_port);
}

RefusingPort::~RefusingPort() {
    ::close(m_socket);
}

SilentListener::SilentListener() {
    m_socket = boundLoopbackSocket(m_port);
    // The kernel completes connections to a listening socket by itself, so a client connects and
    // then waits for an answer that never comes.
    if (::listen(m_socket, 8) != 0) {
        ::close(m_socket);
        throw std::runtime_error("listen");
    }
}

SilentListener::~SilentListener() {
    ::close(m_socket);
}

bool SilentListener::waitForClient(int timeoutMs) const {
    // A connection waiting to be accepted makes the listening socket readable.
    pollfd waiting{m_socket, POLLIN, 0};
    int ready;
    // A signal restarts the wait with the full timeout.
    while ((ready = ::poll(&waiting, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    // The client is not accepted, so it stays in the queue and a later call reports it again; a
    // timeout gives false.
    return ready == 1;
}

QString localFileUrl(const QString& name, const QByteArray& content) {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        throw std::runtime_error("cannot write a local file");
    }
    return QStringLiteral("file://") + QDir::current().absoluteFilePath(name);
}
