#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// A tiny HTTP/1.1 server on 127.0.0.1 for tests, answering one connection at
// a time on its own thread. Every response closes its connection. Unknown
// paths get 404; a path with a query that has no route of its own takes the
// route of the path without it. It stops by itself when destroyed, and a connection it holds
// open ends when the client leaves or after a minute at most.
class LoopbackHttpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QByteArray> headers;  // whole header lines, without CR LF
        bool withLength = true;     // else the body ends when the connection closes
        bool endless = false;  // after the body, a byte every byteEveryMs until the client leaves
        int byteEveryMs = 20;
        QByteArray statusLine{};  // instead of "HTTP/1.1 <status> <reason>" when set
        int delayMs = 0;          // before the answer
        // Answered this many times, then 403 like a used-up token; 0: always.
        int uses = 0;
        // When set, a request with any other User-Agent gets a web page instead.
        QByteArray onlyForUserAgent{};
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void route(const QByteArray& path, const Response& response);
    void redirect(const QByteArray& path, const QByteArray& location, int status = 302);
    QString url(const QByteArray& path) const;
    int port() const { return m_port; }

    int connections() const { return m_connections.load(); }
    QList<QByteArray> requestedPaths() const;
    // Each request's head as it came, request line and header lines.
    QList<QByteArray> requestHeads() const;

private:
    void serve();
    void answer(int client);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QMap<QByteArray, Response> m_routes;
    QMap<QByteArray, int> m_used;  // answers given, per route
    QList<QByteArray> m_paths;
    QList<QByteArray> m_heads;
    std::thread m_thread;
};

// A loopback port that refuses connections: bound, never listening, and held
// for the object's life so no other socket takes it meanwhile.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return m_port; }
    // True once a client has connected; the connection is never accepted.
    bool waitForClient(int timeoutMs = 10000) const;

private:
    int m_socket = -1;
    int m_port = 0;
};

// A loopback port that listens but never accepts: the kernel completes the
// connection and takes the request, and no answer ever comes.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return m_port; }
    // True once a client has connected; the connection is never accepted.
    bool waitForClient(int timeoutMs = 10000) const;

private:
    int m_socket = -1;
    int m_port = 0;
};

// Writes content to the file name in the working directory and returns the
// file URL of it.
QString localFileUrl(const QString& name, const QByteArray& content);
