#include "playback/Tuner.h"
#include "fakes/FakeDownloader.h"
#include "fakes/FakeMediaPlayer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString kUrl = QStringLiteral("http://127.0.0.1:9/list.pls");
const QStringList kServers = {QStringLiteral("http://127.0.0.1:9/2"),
                              QStringLiteral("http://127.0.0.1:9/1")};

struct RecordingEvents : TunerEvents {
    void serversChanged() override { events << QStringLiteral("servers"); }
    void playlistFailed() override { events << QStringLiteral("failed"); }
    QStringList events;
};

class TunerTest : public ::testing::Test {
protected:
    void SetUp() override {
        downloader.bodies.insert(kUrl, "[playlist]\nFile2=" + kServers[0].toLatin1() +
                                           "\nFile1=" + kServers[1].toLatin1() + "\n");
    }

    FakeMediaPlayer player;
    FakeDownloader downloader;
    RecordingEvents events;
    Tuner tuner{player, downloader, events};
};

TEST_F(TunerTest, ListsTheServersThenPlaysServerZero) {
    downloader.onDownload = [this](const QString&) {
        EXPECT_EQ(tuner.stationName(), QStringLiteral("Radio")) << "named before the download";
        EXPECT_TRUE(tuner.servers().isEmpty()) << "emptied before the download";
    };
    tuner.startPlayingPlaylist(kUrl, QStringLiteral("Radio"));
    EXPECT_EQ(events.events, QStringList{QStringLiteral("servers")});
    EXPECT_EQ(tuner.servers(), kServers);
    EXPECT_EQ(tuner.currentServer(), kServers[0]);
    EXPECT_EQ(player.calls(),
              QStringList({QStringLiteral("setUrl ") + kServers[0], QStringLiteral("play")}));
}

TEST_F(TunerTest, AFailedRequestReportsAndLeavesThePlayerAlone) {
    tuner.startPlayingPlaylist(kUrl, QStringLiteral("Radio"));
    player.clearLog();
    events.events.clear();

    tuner.startPlayingPlaylist(QStringLiteral("http://127.0.0.1:9/gone.pls"),
                               QStringLiteral("Gone"));

    EXPECT_EQ(events.events, QStringList{QStringLiteral("failed")});
    EXPECT_TRUE(tuner.servers().isEmpty());
    EXPECT_EQ(tuner.stationName(), QStringLiteral("Gone"));
    EXPECT_EQ(tuner.currentServer(), kServers[0]);
    EXPECT_TRUE(player.calls().isEmpty());
}

TEST_F(TunerTest, ServerIndexOutsideTheListChangesNothing) {
    tuner.startPlayingPlaylist(kUrl, QStringLiteral("Radio"));
    player.clearLog();
    for (const int index : {-1, 2, 100}) {
        EXPECT_FALSE(tuner.connectToServer(index)) << index;
    }
    EXPECT_TRUE(player.calls().isEmpty());
    EXPECT_EQ(tuner.currentServer(), kServers[0]);
}

TEST_F(TunerTest, IsPlayingOnlyInThePlayersPlayingState) {
    for (const int state : {wmppsUndefined, wmppsBuffering, wmppsTransitioning, wmppsReady}) {
        player.state = state;
        EXPECT_FALSE(tuner.isPlaying()) << state;
    }
    player.state = wmppsPlaying;
    EXPECT_TRUE(tuner.isPlaying());
}

}  // namespace
