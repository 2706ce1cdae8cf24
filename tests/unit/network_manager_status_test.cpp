#include "app/NetworkManagerStatus.h"

#include "support/PrivateBus.h"
#include "support/StandInNetworkManager.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <memory>

namespace {

using NM = StandInNetworkManager;

class NetworkManagerStatusTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString(); }

    // The status as the program makes it, on a connection of its own.
    std::unique_ptr<NetworkManagerStatus> listen() {
        return std::make_unique<NetworkManagerStatus>(bus.bus(QStringLiteral("radio")));
    }

    PrivateBus bus;
};

// Down below 50 (connected, local only), whichever signal announces it.
TEST_F(NetworkManagerStatusTest, FollowsTheStateFromItsStartAndItsSignals) {
    NM manager(NM::kDisconnected);
    ASSERT_TRUE(manager.serveOn(bus.bus()));
    const auto status = listen();
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !status->networkUp(); }));

    const struct {
        uint state;
        bool asProperties;
        bool up;
    } steps[] = {
        {50, false, true}, {40, true, false}, {60, true, true}, {10, false, false},
        {70, false, true}, {20, true, false}, {70, true, true},
    };
    QSignalSpy changes(status.get(), &NetworkStatus::networkChanged);
    for (const auto& step : steps) {
        manager.setState(step.state, step.asProperties);
        ASSERT_TRUE(WindowFixture::spinUntil([&] { return status->networkUp() == step.up; }))
            << step.state;
    }
    EXPECT_EQ(changes.size(), static_cast<qsizetype>(std::size(steps)));
    // A state within the same side changes nothing.
    manager.setState(60);
    manager.setState(NM::kDisconnected, true);
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !status->networkUp(); }));
    EXPECT_EQ(changes.size(), static_cast<qsizetype>(std::size(steps)) + 1);
}

// Without the service the network is up; it counts from when the service
// comes, and is up again once it goes.
TEST_F(NetworkManagerStatusTest, WithoutTheServiceTheNetworkIsUp) {
    const auto status = listen();
    QSignalSpy changes(status.get(), &NetworkStatus::networkChanged);
    WindowFixture::spinUntil([] { return false; }, 200);
    EXPECT_TRUE(status->networkUp());
    EXPECT_EQ(changes.size(), 0);

    auto manager = std::make_unique<NM>(NM::kDisconnected);
    QDBusConnection serving = bus.bus(QStringLiteral("manager"));
    ASSERT_TRUE(manager->serveOn(serving));
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !status->networkUp(); }));

    serving.unregisterService(QStringLiteral("org.freedesktop.NetworkManager"));
    EXPECT_TRUE(WindowFixture::spinUntil([&] { return status->networkUp(); }));
}

}  // namespace
