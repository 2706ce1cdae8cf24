#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>

// Line settings requested from a serial port. Keep leaves the port's current
// value; the rate and the character size are passed on as the caller read them,
// and the device rejects what it cannot do.
struct LineSettings {
    int baudRate = 0;
    int dataBits = 0;
    enum class Parity { Keep, None, Odd, Even } parity = Parity::Keep;
    enum class StopBits { Keep, One, OneAndHalf, Two } stopBits = StopBits::Keep;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// A write-only serial port, opened exclusively. Every line setting not named in
// LineSettings stays as the port had it. Used from one thread.
class SerialDevice {
public:
    enum class WriteResult {
        Written,   // the byte is queued for the wire
        TimedOut,  // the port took nothing within the wait; the byte is dropped
        Failed,    // the port refused it at once (closed, gone, error)
    };

    virtual ~SerialDevice() = default;
    // False when the port cannot be opened, is in use or rejects a setting;
    // the device is closed then.
    virtual bool open(const QString& portName, const LineSettings& settings) = 0;
    // Closing a closed device does nothing.
    virtual void close() = 0;
    // Writes one byte, waiting at most `wait` for room.
    virtual WriteResult writeByte(std::uint8_t byte, std::chrono::milliseconds wait) = 0;
    // Bytes still queued for the wire; negative when the port cannot tell.
    virtual int pendingOutput() = 0;
    // Writes as many of the count bytes as the port takes at once, without
    // waiting, and returns how many it took; negative when it refused. The
    // caller goes on byte by byte with what is left.
    virtual std::ptrdiff_t writeAvailable(const std::uint8_t* bytes, std::ptrdiff_t count) = 0;
};
