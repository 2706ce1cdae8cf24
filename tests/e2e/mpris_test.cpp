/*
 * Drives the program over the session bus with playerctl and checks both ends: what reaches the
 * display and what playerctl reads back. The fixture points the session bus address at a private
 * bus, starts a copy with two stations and waits until playerctl can reach it. The one test then
 * goes through play, next, stop and volume in that order, each step building on the state the last
 * one left. Display checks start from a byte mark taken before the command, so earlier output
 * cannot satisfy them.
 */
#include "support/DesktopSession.h"
#include "support/E2eHarness.h"
#include "support/PrivateBus.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace dp = displayProtocol;

namespace {

const QString kMp3Name = QStringLiteral("Loopback MP3");
const QString kOggName = QStringLiteral("Loopback Ogg");
const QString kPlayer = QStringLiteral("--player=orvanta");

// The real program on a session bus of the test's own, driven by the real
// playerctl client as desktop media controls drive it.
class MprisTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(bus.error(), QString());
        ASSERT_EQ(station.error(), QString());
        ASSERT_EQ(sandbox.error(), QString());
        m_savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // Set before the program starts, so that it and playerctl meet on the same private bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        mp3Tracks = station.titles(QStringLiteral("MP3_TITLES"));
        oggTracks = station.titles(QStringLiteral("OGG_TITLES"));
        QProcess* process =
            sandbox.startRunningCopy({{kMp3Name, station.value(QStringLiteral("PLS_MP3"))},
                                      {kOggName, station.value(QStringLiteral("PLS_OGG"))}},
                                     E2eSandbox::settingsBytes(0, false, false));
        ASSERT_NE(process, nullptr);
        // playerctl exits non-zero while no player of that name is on the bus, so the first zero
        // means the program can take commands.
        ASSERT_TRUE(E2eSandbox::waitFor(
            [this] { return playerctl({QStringLiteral("status")}).exitCode == 0; }, kE2eStartMs));
    }

    void TearDown() override { qputenv("DBUS_SESSION_BUS_ADDRESS", m_savedBus); }

    PrivateBus::Result playerctl(const QStringList& arguments) {
        return bus.run(QStringLiteral("playerctl"), QStringList{kPlayer} + arguments);
    }
    QString status() { return playerctl({QStringLiteral("status")}).out.trimmed(); }

    bool waitForTrack(qsizetype mark, const QStringList& tracks) {
        return sandbox.waitForDisplay(
            mark,
            [&](const QByteArray& bytes) { return dp::trackShown(bytes, tracks).has_value(); },
            kE2ePlayMs);
    }

    // Members are destroyed in reverse order, so the bus outlives the sandbox that uses it.
    PrivateBus bus;
    LocalStation& station = LocalStation::shared();
    E2eSandbox sandbox;
    QStringList mp3Tracks;
    QStringList oggTracks;

private:
    QByteArray m_savedBus;
};

TEST_F(MprisTest, PlayNextStopAndVolumeFromTheDesktopControls) {
    EXPECT_EQ(status(), QStringLiteral("Stopped"));
    // The metadata is followed through the change signals, not polled.
    QProcess& follow = bus.start(
        QStringLiteral("playerctl"),
        {kPlayer, QStringLiteral("metadata"), QStringLiteral("--follow"),
         QStringLiteral("--format"), QStringLiteral("[{{xesam:album}}|{{artist}} - {{title}}]")});

    qsizetype mark = sandbox.display().size();
    ASSERT_EQ(playerctl({QStringLiteral("play")}).exitCode, 0);
    ASSERT_TRUE(waitForTrack(mark, mp3Tracks)) << dp::readable(sandbox.display().bytesFrom(mark));
    EXPECT_EQ(status(), QStringLiteral("Playing"));
    // Which title comes first is not known beforehand, so it is read back from the display and
    // then looked for in the metadata.
    const std::optional<QString> shown =
        dp::trackShown(sandbox.display().bytesFrom(mark), mp3Tracks);
    ASSERT_TRUE(shown);
    // For a title "A - B" this is "[Loopback MP3|A - B", without the closing bracket the format
    // prints after it.
    const QString expected = QLatin1Char('[') + kMp3Name + QLatin1Char('|') + *shown;
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] { return DesktopSession::output(follow).contains(expected); }, kE2ePlayMs))
        << DesktopSession::output(follow).toStdString();

    // Play while playing does nothing: the station is not requested again.
    mark = sandbox.display().size();
    ASSERT_EQ(playerctl({QStringLiteral("play")}).exitCode, 0);
    ASSERT_EQ(playerctl({QStringLiteral("next")}).exitCode, 0);
    ASSERT_TRUE(waitForTrack(mark, oggTracks)) << dp::readable(sandbox.display().bytesFrom(mark));
    // The album field carries the station's name, so it tells the change of station apart from a
    // mere change of title.
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] {
            return playerctl({QStringLiteral("metadata"), QStringLiteral("album")}).out.trimmed() ==
                   kOggName;
        },
        kE2ePlayMs));

    mark = sandbox.display().size();
    ASSERT_EQ(playerctl({QStringLiteral("stop")}).exitCode, 0);
    EXPECT_TRUE(sandbox.waitForDisplay(
        mark,
        [](const QByteArray& bytes) { return dp::clockAfterStopBlock(bytes, false).has_value(); },
        kE2ePlayMs))
        << dp::readable(sandbox.display().bytesFrom(mark));
    EXPECT_EQ(status(), QStringLiteral("Stopped"));

    ASSERT_EQ(playerctl({QStringLiteral("volume"), QStringLiteral("0.25")}).exitCode, 0);
    // 0.25 is exact in binary, so comparing with == holds. Empty output converts to 0 and just
    // means another try.
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] { return playerctl({QStringLiteral("volume")}).out.trimmed().toDouble() == 0.25; },
        kE2eStartMs));
}

}  // namespace
