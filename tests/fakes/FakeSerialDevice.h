#pragma once

#include "display/SerialDevice.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <vector>

// A serial port in memory. It records what was asked of it and the bytes it
// took. Told to, it refuses to open, fails every write, or stalls: a stalled
// device takes no byte (each write reports TimedOut at once) and reports
// queued output until drain() is called. The fake starts able to open.
class FakeSerialDevice : public SerialDevice {
public:
    bool open(const QString& portName, const LineSettings& settings) override;
    void close() override;
    WriteResult writeByte(std::uint8_t byte, std::chrono::milliseconds wait) override;
    int pendingOutput() override;
    std::ptrdiff_t writeAvailable(const std::uint8_t* bytes, std::ptrdiff_t count) override;

    void stall() { m_stalled = true; }
    void drain() { m_stalled = false; }

    // Behaviour.
    bool failOpen = false;
    bool failWrites = false;
    bool queueUnknown = false;  // pendingOutput() cannot tell
    int takeAtOnce = 0;         // bytes writeAvailable() takes a call

    // Record.
    bool isOpen = false;
    int openCalls = 0;
    int closeCalls = 0;
    QString portName;       // of the last open
    LineSettings settings;  // of the last open
    QByteArray bytes;       // every byte taken, across opens
    int writeCalls = 0;     // every writeByte, taken or not
    int bulkCalls = 0;      // every writeAvailable
    std::vector<std::chrono::milliseconds> waits;
    int pendingQueries = 0;

private:
    bool m_stalled = false;
};
