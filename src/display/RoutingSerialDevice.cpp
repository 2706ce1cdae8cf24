/*
 * Forwards device calls to one of two backends, held by reference and so required to outlive this
 * object. open sets the active backend only after it has opened, and close clears it. With none
 * active, writes and queries report failure as a closed port would.
 */
#include "display/RoutingSerialDevice.h"

#include "display/LcdprocProtocol.h"

RoutingSerialDevice::RoutingSerialDevice(SerialDevice& serialPort, SerialDevice& lcdproc)
    : m_serialPort(serialPort), m_lcdproc(lcdproc) {}

bool RoutingSerialDevice::open(const QString& portName, const LineSettings& settings) {
    // Closing first releases the former backend even when the new name selects the other one or
    // fails to open.
    close();
    SerialDevice& chosen = isLcdprocPortName(portName) ? m_lcdproc : m_serialPort;
    if (!chosen.open(portName, settings)) {
        return false;
    }
    m_active = &chosen;
    return true;
}

void RoutingSerialDevice::close() {
    if (m_active != nullptr) {
        m_active->close();
        m_active = nullptr;
    }
}

SerialDevice::WriteResult RoutingSerialDevice::writeByte(std::uint8_t byte,
                                                         std::chrono::milliseconds wait) {
    return m_active != nullptr ? m_active->writeByte(byte, wait) : WriteResult::Failed;
}

std::ptrdiff_t RoutingSerialDevice::writeAvailable(const std::uint8_t* bytes,
                                                   std::ptrdiff_t count) {
    return m_active != nullptr ? m_active->writeAvailable(bytes, count) : -1;
}

int RoutingSerialDevice::pendingOutput() {
    return m_active != nullptr ? m_active->pendingOutput() : -1;
}
