#pragma once
// Placeholder until the port list's fake lands.
#include "display/SerialPortEnumerator.h"

class FakeSerialPortEnumerator : public SerialPortEnumerator {
public:
    QStringList portNames() override { return ports; }
    QStringList ports;
};
