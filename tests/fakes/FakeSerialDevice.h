#pragma once
// Placeholder until the serial device's fake lands.
#include "display/SerialDevice.h"

class FakeSerialDevice : public SerialDevice {
public:
    bool open(const QString&, const LineSettings&) override { return false; }
    void close() override {}
    WriteResult writeByte(std::uint8_t, std::chrono::milliseconds) override {
        return WriteResult::Failed;
    }
    int pendingOutput() override { return 0; }
};
