#include "playback/CurlDownloader.h"
#include "playback/GstPlayer.h"
#include "playback/MonotonicClock.h"
#include "playback/PlaylistFetch.h"
#include "playback/ReconnectPolicy.h"
#include "support/E2eHarness.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <memory>

namespace {

// The playback parts on real peers, driven the way a tuner drives them:
// resolve the address, connect as the policy says, report what the player
// does and carry out what comes back.
class Listener {
public:
    Listener() {
        QString error;
        m_player = createGstPlayer(&error);
        m_error = error;
    }

    const QString& error() const { return m_error; }
    MediaPlayer& player() { return *m_player; }
    ReconnectPolicy& policy() { return m_policy; }
    const ResolvedAddress& resolved() const { return m_resolved; }
    int server() const { return m_policy.server(); }

    bool play(const QString& address) {
        m_resolved = resolveAddress(m_downloader, address, QStringLiteral("playlist.txt"));
        if (!m_resolved.ok) {
            return false;
        }
        act(m_policy.start(m_resolved.playable));
        return true;
    }

    // One tick: the player's state goes to the policy, its answer to the player.
    void tick() {
        const int state = m_player->playState();
        if (state == wmppsPlaying && m_connecting) {
            m_connecting = false;
            m_playing = true;
            m_policy.playing();
        } else if ((state == wmppsReady || state == wmppsMediaEnded || state == wmppsStopped) &&
                   (m_connecting || m_playing)) {
            m_connecting = m_playing = false;
            act(m_policy.failed());
        }
        act(m_policy.poll());
    }

    // "Artist - Title" as the stream gives them; empty before any came.
    QString nowPlaying() {
        const std::unique_ptr<MediaItem> item = m_player->currentMedia();
        if (!item) {
            return {};
        }
        const QString artist = item->getItemInfo(QStringLiteral("Artist"));
        const QString title = item->getItemInfo(QStringLiteral("Title"));
        return artist.isEmpty() ? title : artist + QStringLiteral(" - ") + title;
    }

    bool tickUntil(const std::function<bool()>& done, int timeoutMs = kE2ePlayMs) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            tick();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(10);
        }
        return true;
    }

    bool playingWithTitle(const QStringList& titles) {
        return m_player->playState() == wmppsPlaying &&
               (titles.isEmpty() || titles.contains(nowPlaying()));
    }

private:
    void act(const ReconnectPolicy::Action& action) {
        if (action.kind != ReconnectPolicy::Action::Kind::Connect) {
            return;
        }
        m_player->setUrl(m_resolved.servers.at(action.server));
        m_player->play();
        m_connecting = true;
    }

    QString m_error;
    std::unique_ptr<MediaPlayer> m_player;
    CurlDownloader m_downloader;
    SteadyMonotonicClock m_clock;
    ReconnectPolicy m_policy{m_clock};
    ResolvedAddress m_resolved;
    bool m_connecting = false;
    bool m_playing = false;
};

struct AddressCase {
    const char* name;
    const char* key;  // the address in station.env
    AddressKind kind;
    int playingServer;   // the server that ends up playing
    const char* titles;  // the titles the stream carries; null: none to wait for
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

class StationAddressesTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(StationAddressesTest, PlaysWhatTheAddressTurnsOutToBe) {
    const AddressCase& c = GetParam();
    LocalStation& station = LocalStation::shared();
    ASSERT_EQ(station.error(), QString());
    Listener listener;
    ASSERT_EQ(listener.error(), QString());
    const QStringList titles =
        c.titles ? station.titles(QString::fromLatin1(c.titles)) : QStringList();

    ASSERT_TRUE(listener.play(station.value(QString::fromLatin1(c.key))))
        << listener.resolved().failure.toStdString();
    EXPECT_EQ(listener.resolved().kind, c.kind);

    EXPECT_TRUE(listener.tickUntil([&] { return listener.playingWithTitle(titles); }))
        << "state " << listener.player().playState() << ", title "
        << listener.nowPlaying().toStdString();
    EXPECT_EQ(listener.server(), c.playingServer);
    listener.player().stop();
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, StationAddressesTest,
    ::testing::Values(
        AddressCase{"DirectStream", "STREAM_MP3", AddressKind::Stream, 0, "MP3_TITLES"},
        AddressCase{"M3u", "M3U_MP3", AddressKind::M3u, 0, "MP3_TITLES"},
        AddressCase{"Xspf", "XSPF_OGG", AddressKind::Xspf, 0, "OGG_TITLES"},
        AddressCase{"Asx", "ASX_MP3", AddressKind::Asx, 0, "MP3_TITLES"},
        AddressCase{"PlsWithDeadFirstServer", "PLS_DEAD_FIRST", AddressKind::Pls, 1, "MP3_TITLES"},
        AddressCase{"Hls", "HLS_STREAM", AddressKind::Hls, 0, nullptr},
        AddressCase{"LocalPlaylistWithAPipeFirst", "LOCAL_FIFO_FIRST", AddressKind::M3u, 1,
                    "MP3_TITLES"}),
    [](const ::testing::TestParamInfo<AddressCase>& param) {
        return std::string(param.param.name);
    });

// A station of its own: its source goes away for a while.
TEST(StationSourceTest, PlaybackComesBackAfterTheSourceReturns) {
    LocalStation station;
    ASSERT_EQ(station.error(), QString());
    Listener listener;
    ASSERT_EQ(listener.error(), QString());
    const QStringList titles = station.titles(QStringLiteral("MP3_TITLES"));
    ASSERT_TRUE(listener.play(station.value(QStringLiteral("M3U_MP3"))));
    ASSERT_TRUE(listener.tickUntil([&] { return listener.playingWithTitle(titles); }));

    QProcess pause;
    pause.start(QStringLiteral(ORVANTA_SOURCE_DIR "/scripts/local-station"),
                {QStringLiteral("pause-source"), station.value(QStringLiteral("STATION_DIR")),
                 QStringLiteral("4")});
    ASSERT_TRUE(pause.waitForStarted());
    const bool dropped = listener.tickUntil([&] { return listener.policy().retryPending(); });
    const bool back = listener.tickUntil(
        [&] { return pause.state() == QProcess::NotRunning && listener.playingWithTitle(titles); });
    pause.waitForFinished(30000);

    EXPECT_TRUE(dropped);
    EXPECT_TRUE(back) << "state " << listener.player().playState();
    EXPECT_EQ(pause.exitCode(), 0) << pause.readAllStandardError().toStdString();
    EXPECT_TRUE(listener.policy().wanted());
    listener.player().stop();
}

}  // namespace
