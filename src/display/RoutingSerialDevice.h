#pragma once

#include "display/SerialDevice.h"

// Hands each open to the backend that the port name selects: an lcdproc://
// name to the LCDproc output, every other name to the serial port; the other
// calls go to the backend opened last. Used from one thread.
class RoutingSerialDevice final : public SerialDevice {
public:
    RoutingSerialDevice(SerialDevice& serialPort, SerialDevice& lcdproc);

    bool open(const QString& portName, const LineSettings& settings) override;
    void close() override;
    WriteResult writeByte(std::uint8_t byte, std::chrono::milliseconds wait) override;
    int pendingOutput() override;
    std::ptrdiff_t writeAvailable(const std::uint8_t* bytes, std::ptrdiff_t count) override;

private:
    SerialDevice& m_serialPort;
    SerialDevice& m_lcdproc;
    SerialDevice* m_active = nullptr;
};
