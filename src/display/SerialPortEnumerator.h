#pragma once

#include <QStringList>

// The system's serial ports, as device paths (stub: the display subsystem refines this).
class SerialPortEnumerator {
public:
    virtual ~SerialPortEnumerator() = default;
    virtual QStringList portNames() = 0;
};
