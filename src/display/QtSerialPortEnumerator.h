#pragma once

#include "display/LcdprocProtocol.h"
#include "display/SerialPortEnumerator.h"

#include <cstdint>

// The ports the system has registered, as device paths, together with the
// stable names that udev keeps for them under /dev/serial/by-id/, and the
// LCDproc server on this machine when one answers within a short bound.
class QtSerialPortEnumerator final : public SerialPortEnumerator {
public:
    QtSerialPortEnumerator() = default;
    // byIdDirectory replaces /dev/serial/by-id and lcdprocPort the server's
    // port, for tests.
    explicit QtSerialPortEnumerator(QString byIdDirectory,
                                    std::uint16_t lcdprocPort = kLcdprocDefaultPort);

    Listing listPorts() override;
    bool isCharacterDevice(const QString& path) override;

private:
    QString m_byIdDirectory = QStringLiteral("/dev/serial/by-id");
    std::uint16_t m_lcdprocPort = kLcdprocDefaultPort;
};
