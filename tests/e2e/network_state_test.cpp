#include "support/E2eHarness.h"
#include "support/PrivateBus.h"
#include "support/QtPrinters.h"
#include "support/StallingProxy.h"
#include "support/StandInNetworkManager.h"

#include <gtest/gtest.h>
#include <QUrl>

namespace dp = displayProtocol;

namespace {

using NM = StandInNetworkManager;

// The program on a system bus whose NetworkManager says there is no network:
// a station on this machine plays all the same, is not disturbed while the
// network comes and goes, and is reconnected when its server goes silent.
// The relay in front of the station counts the connections.
TEST(NetworkStateTest, AStationOnThisMachinePlaysWhateverTheNetworkSays) {
    LocalStation& station = LocalStation::shared();
    ASSERT_EQ(station.error(), QString());
    PrivateBus systemBus;
    ASSERT_EQ(systemBus.error(), QString());
    NM manager(NM::kDisconnected);
    ASSERT_TRUE(manager.serveOn(systemBus.bus()));
    const QString stream = station.value(QStringLiteral("STREAM_MP3"));
    const QStringList titles = station.titles(QStringLiteral("MP3_TITLES"));
    StallingProxy relay(QUrl(stream).port());
    ASSERT_NE(relay.port(), 0);
    E2eSandbox sandbox;
    ASSERT_EQ(sandbox.error(), QString());
    sandbox.setVariable(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus.address());
    QProcess* process =
        sandbox.startRunningCopy({{QStringLiteral("Relayed MP3"), relay.through(stream)}},
                                 E2eSandbox::settingsBytes(0, true, false));
    ASSERT_NE(process, nullptr);
    const auto titleShown = [&](const QByteArray& bytes) {
        return dp::trackShown(bytes, titles).has_value();
    };
    ASSERT_TRUE(sandbox.waitForDisplay(0, titleShown, kE2ePlayMs))
        << dp::readable(sandbox.display().bytes());

    // The network comes and goes while the station plays: nothing is touched.
    const std::size_t connections = relay.accepted().size();
    for (const uint state :
         {NM::kConnectedGlobal, NM::kDisconnected, NM::kConnectedSite, NM::kDisconnected}) {
        manager.setState(state, state == NM::kConnectedSite);
        sandbox.waitFor([] { return false; }, 1500);
    }
    const qsizetype played = sandbox.display().size();
    EXPECT_FALSE(sandbox.waitForDisplay(
        played,
        [](const QByteArray& bytes) { return dp::clockAfterStopBlock(bytes, false).has_value(); },
        2000))
        << dp::readable(sandbox.display().bytesFrom(played));
    EXPECT_EQ(relay.accepted().size(), connections) << sandbox.output(*process).toStdString();

    // Its server goes silent while there is no network: being on this
    // machine, it is tried again all the same.
    const qsizetype mark = sandbox.display().size();
    relay.stall();
    EXPECT_TRUE(sandbox.waitFor([&] { return relay.accepted().size() > connections; }, kE2ePlayMs))
        << sandbox.output(*process).toStdString();
    EXPECT_TRUE(sandbox.waitForDisplay(mark, titleShown, kE2ePlayMs))
        << dp::readable(sandbox.display().bytesFrom(mark));
    EXPECT_EQ(process->state(), QProcess::Running);
}

}  // namespace
