#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <vector>

// An LCDproc server in the test's own thread on a free loopback port. pump()
// accepts, reads and answers whatever has arrived, without waiting: hello
// gets connectLine, every other command answer(line). Each connection keeps
// the command lines it received.
class FakeLcdServer {
public:
    struct Connection {
        int fd = -1;
        QByteArray pending;
        QList<QByteArray> lines;
    };

    FakeLcdServer();
    ~FakeLcdServer();
    FakeLcdServer(const FakeLcdServer&) = delete;
    FakeLcdServer& operator=(const FakeLcdServer&) = delete;

    bool listening() const { return m_listener >= 0; }
    std::uint16_t port() const { return m_port; }
    void pump();
    // Closes every open connection from the server's side.
    void closeConnections();
    // Stops accepting; the port then refuses.
    void stopListening();
    // Sends bytes on the newest connection.
    void send(const QByteArray& bytes);

    const std::vector<Connection>& connections() const { return m_connections; }
    // Every line the newest connection received whose first word is verb.
    QList<QByteArray> received(const QByteArray& verb) const;

    QByteArray connectLine =
        "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n";
    bool answerHello = true;
    std::function<QByteArray(const QByteArray& line)> answer = [](const QByteArray&) {
        return QByteArray("success\n");
    };

private:
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::vector<Connection> m_connections;
};
