/*
 * Puts one device in front of two fake backends and checks that the port name given to open()
 * decides which of them gets the bytes. Later writes and the close follow that choice until the
 * next open. When an open fails, no backend stays selected, and writes report failure.
 */
#include "display/RoutingSerialDevice.h"
#include "fakes/FakeSerialDevice.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(RoutingSerialDevice, ThePortNameChoosesTheBackend) {
    const std::pair<const char*, bool> cases[] = {
        {"/dev/ttyUSB0", false},
        {"/dev/pts/3", false},
        {"", false},
        {"lcdproc://127.0.0.1:13666", true},
        {"lcdproc://[::1]", true},
        {"LCDPROC://127.0.0.1", false},
    };
    // Fresh fakes for each name keep the call counts and bytes of one case out of the next. The
    // upper-case scheme goes to the serial port, so the prefix is matched by case.
    for (const auto& [name, toLcdproc] : cases) {
        FakeSerialDevice serialPort;
        FakeSerialDevice lcdproc;
        RoutingSerialDevice device(serialPort, lcdproc);
        ASSERT_TRUE(device.open(QString::fromLatin1(name), {})) << name;
        EXPECT_EQ(device.writeByte('x', 5ms), SerialDevice::WriteResult::Written);
        FakeSerialDevice& chosen = toLcdproc ? lcdproc : serialPort;
        FakeSerialDevice& other = toLcdproc ? serialPort : lcdproc;
        // Two matches the length of the line below, so the fake can take it whole; with the 'x'
        // already written that makes "xyz".
        chosen.takeAtOnce = 2;
        const std::uint8_t line[] = {'y', 'z'};
        EXPECT_EQ(device.writeAvailable(line, 2), 2) << "a whole line goes in one write";
        EXPECT_EQ(chosen.bytes, QByteArray("xyz")) << name;
        EXPECT_EQ(other.openCalls, 0) << name;
        device.close();
        EXPECT_FALSE(chosen.isOpen);
    }
}

TEST(RoutingSerialDevice, AFailedOpenLeavesNothingToWriteTo) {
    FakeSerialDevice serialPort;
    FakeSerialDevice lcdproc;
    RoutingSerialDevice device(serialPort, lcdproc);
    ASSERT_TRUE(device.open(QStringLiteral("lcdproc://127.0.0.1"), {}));
    // The lcdproc backend is open at this point and would accept bytes, so a device that kept it
    // after the failed open would write to the wrong place.
    serialPort.failOpen = true;
    EXPECT_FALSE(device.open(QStringLiteral("/dev/ttyUSB0"), {}));
    EXPECT_FALSE(lcdproc.isOpen) << "the earlier backend is closed by the next open";
    EXPECT_EQ(device.writeByte('x', 5ms), SerialDevice::WriteResult::Failed);
    EXPECT_EQ(device.pendingOutput(), -1);
    const std::uint8_t line[] = {'y'};
    EXPECT_EQ(device.writeAvailable(line, 1), -1);
    EXPECT_EQ(serialPort.bytes, QByteArray());
}

}  // namespace
