#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>
#include <thread>

// A pseudo-terminal standing in for the serial display: the program opens its
// serial side by name, and a reader thread keeps everything that arrives at
// the other side, so the program's writes never wait for the test. The serial
// side is held open here too, in raw mode, so the program may close and open
// it again without a hang-up in between.
class DisplayPty {
public:
    DisplayPty();
    ~DisplayPty();
    DisplayPty(const DisplayPty&) = delete;
    DisplayPty& operator=(const DisplayPty&) = delete;

    const QString& error() const { return m_error; }
    const QString& portName() const { return m_portName; }
    // Every byte received so far.
    QByteArray bytes() const;
    // The bytes received after the first `from` ones.
    QByteArray bytesFrom(qsizetype from) const { return bytes().mid(from); }
    qsizetype size() const;

    // A program killed while it held the port leaves it marked exclusive,
    // because this side keeps the terminal open; this clears the mark.
    void releaseExclusive();

private:
    void read();

    QString m_error;
    QString m_portName;
    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = {-1, -1};
    mutable std::mutex m_mutex;
    QByteArray m_bytes;
    std::thread m_reader;
};
