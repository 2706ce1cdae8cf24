#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

// Line settings requested from a serial port. An empty optional field keeps the
// port's current value.
struct LineSettings {
    std::int32_t baudRate = 0;
    std::int32_t dataBits = 0;
    enum class Parity { Keep, None, Odd, Even } parity = Parity::Keep;
    enum class StopBits { Keep, One, OneAndHalf, Two } stopBits = StopBits::Keep;
};

// A write-only serial port (stub: the display subsystem refines this).
class SerialDevice {
public:
    enum class WriteResult { Written, TimedOut, Failed };

    virtual ~SerialDevice() = default;
    virtual bool open(const QString& portName, const LineSettings& settings) = 0;
    virtual void close() = 0;
    virtual WriteResult writeByte(std::uint8_t byte, std::chrono::milliseconds wait) = 0;
    // Bytes still queued for the wire.
    virtual int pendingOutput() = 0;
};
