#pragma once

#include "display/SerialPortEnumerator.h"

// The ports the system has registered, as device paths, together with the
// stable names that udev keeps for them under /dev/serial/by-id/.
class QtSerialPortEnumerator final : public SerialPortEnumerator {
public:
    QtSerialPortEnumerator() = default;
    // byIdDirectory replaces /dev/serial/by-id, for tests.
    explicit QtSerialPortEnumerator(QString byIdDirectory);

    Listing listPorts() override;
    bool isCharacterDevice(const QString& path) override;

private:
    QString m_byIdDirectory = QStringLiteral("/dev/serial/by-id");
};
