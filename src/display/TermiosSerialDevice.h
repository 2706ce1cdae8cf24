#pragma once

#include "common/UniqueFd.h"
#include "display/SerialDevice.h"

// A serial port through the kernel's tty interface. The port is opened
// non-blocking, is not made the controlling terminal, and is held exclusively
// (TIOCEXCL against other openers, an flock against cooperating programs).
// Opening changes the rate, character size, parity and stop bits and switches
// off output processing and echo, so bytes reach the wire as written; every
// other setting stays as the port had it. 1.5 stop bits, which Linux cannot
// send, are sent as 2; a rate of 0 is rejected. Closing lets queued bytes out for at most a second
// and discards the rest, so a held line cannot stall the close. Used from one thread.
class TermiosSerialDevice final : public SerialDevice {
public:
    TermiosSerialDevice() = default;
    ~TermiosSerialDevice() override;
    TermiosSerialDevice(const TermiosSerialDevice&) = delete;
    TermiosSerialDevice& operator=(const TermiosSerialDevice&) = delete;

    bool open(const QString& portName, const LineSettings& settings) override;
    void close() override;
    WriteResult writeByte(std::uint8_t byte, std::chrono::milliseconds wait) override;
    int pendingOutput() override;
    std::ptrdiff_t writeAvailable(const std::uint8_t* bytes, std::ptrdiff_t count) override;

private:
    UniqueFd m_fd;
};
