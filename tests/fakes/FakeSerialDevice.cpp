/*
 * Calls are counted before their outcome is chosen. Writes test for a closed or failing port
 * before a stalled one, so a failure wins over a timeout, and bytes grows only by what was taken.
 */
#include "fakes/FakeSerialDevice.h"

#include <algorithm>

bool FakeSerialDevice::open(const QString& name, const LineSettings& requested) {
    ++openCalls;
    portName = name;
    settings = requested;
    // A refused open still replaces the recorded name and settings, and leaves the port closed
    // even if it was open before.
    isOpen = !failOpen;
    return isOpen;
}

void FakeSerialDevice::close() {
    ++closeCalls;
    isOpen = false;
}

SerialDevice::WriteResult FakeSerialDevice::writeByte(std::uint8_t byte,
                                                      std::chrono::milliseconds wait) {
    ++writeCalls;
    waits.push_back(wait);
    if (!isOpen || failWrites) {
        return WriteResult::Failed;
    }
    if (m_stalled) {
        return WriteResult::TimedOut;
    }
    bytes.append(static_cast<char>(byte));
    return WriteResult::Written;
}

std::ptrdiff_t FakeSerialDevice::writeAvailable(const std::uint8_t* data, std::ptrdiff_t count) {
    ++bulkCalls;
    if (!isOpen || failWrites) {
        return -1;
    }
    if (m_stalled) {
        return 0;
    }
    // With takeAtOnce at 4, a count of 10 takes 4; at its default of 0 nothing is taken.
    const std::ptrdiff_t taken = std::min<std::ptrdiff_t>(count, takeAtOnce);
    bytes.append(reinterpret_cast<const char*>(data), taken);
    return taken;
}

int FakeSerialDevice::pendingOutput() {
    ++pendingQueries;
    if (!isOpen || queueUnknown) {
        return -1;
    }
    return m_stalled ? 1 : 0;
}
