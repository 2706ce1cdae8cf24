#include "common/MonotonicClock.h"
#include "playback/CurlDownloader.h"
#include "playback/GstPlayer.h"
#include "playback/PlaylistFetch.h"
#include "playback/ReconnectPolicy.h"
#include "support/CaseName.h"
#include "support/E2eHarness.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <utility>

#include <memory>

namespace {

// The playback parts on real peers, driven the way a tuner drives them:
// resolve the address, connect as the policy says, report what the player
// does and carry out what comes back.
class Listener {
public:
    Listener() {
        QString error;
        m_player = createGstPlayer(testAudioSink(), &error);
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
        m_player->refresh();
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

namespace dp = displayProtocol;

bool showsATitle(E2eSandbox& sandbox, qsizetype mark, const QStringList& titles) {
    return sandbox.waitForDisplay(
        mark, [&](const QByteArray& bytes) { return dp::trackShown(bytes, titles).has_value(); },
        kE2ePlayMs);
}

struct AddressCase {
    const char* name;
    const char* key;     // the address in station.env
    const char* titles;  // the titles the stream carries
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

class StationAddressesTest : public ::testing::TestWithParam<AddressCase> {};

// The program, started on a station of each kind and each codec, plays it: its
// titles reach the display. A dead first server or a pipe as the first entry of a local
// playlist is passed over without freezing the program.
TEST_P(StationAddressesTest, TheProgramPlaysWhatTheAddressTurnsOutToBe) {
    const AddressCase& c = GetParam();
    LocalStation& station = LocalStation::shared();
    ASSERT_EQ(station.error(), QString());
    E2eSandbox sandbox;
    ASSERT_EQ(sandbox.error(), QString());
    QProcess* process = sandbox.startRunningCopy(
        {{QStringLiteral("Station"), station.value(QString::fromLatin1(c.key))}},
        E2eSandbox::settingsBytes(0, true, true));
    ASSERT_NE(process, nullptr);

    EXPECT_TRUE(showsATitle(sandbox, 0, station.titles(QString::fromLatin1(c.titles))))
        << dp::readable(sandbox.display().bytes());
    EXPECT_EQ(process->state(), QProcess::Running);
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("command"), "STOP\r\n"));
    EXPECT_TRUE(sandbox.waitFor(
        [&] { return !QFile::exists(sandbox.workPath(QStringLiteral("command"))); }, kE2eStartMs))
        << "the program no longer takes commands";
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, StationAddressesTest,
    ::testing::Values(AddressCase{"DirectStream", "STREAM_MP3", "MP3_TITLES"},
                      AddressCase{"AacInAdtsWithIcyTitles", "PLS_AAC", "AAC_TITLES"},
                      AddressCase{"OpusInOgg", "PLS_OPUS", "OPUS_TITLES"},
                      AddressCase{"FlacInOgg", "PLS_FLAC", "FLAC_TITLES"},
                      AddressCase{"M3u", "M3U_MP3", "MP3_TITLES"},
                      AddressCase{"Xspf", "XSPF_OGG", "OGG_TITLES"},
                      AddressCase{"Asx", "ASX_MP3", "MP3_TITLES"},
                      AddressCase{"PlsWithDeadFirstServer", "PLS_DEAD_FIRST", "MP3_TITLES"},
                      AddressCase{"LocalPlaylistWithAPipeFirst", "LOCAL_FIFO_FIRST", "MP3_TITLES"}),
    CaseName());

// An HLS stream carries no titles for the display to show, so it is played
// through the playback parts, the way the tuner plays it.
TEST(HlsAddressTest, PlaysAsItsOwnServer) {
    LocalStation& station = LocalStation::shared();
    ASSERT_EQ(station.error(), QString());
    Listener listener;
    ASSERT_EQ(listener.error(), QString());
    ASSERT_TRUE(listener.play(station.value(QStringLiteral("HLS_STREAM"))))
        << listener.resolved().failure.toStdString();
    EXPECT_EQ(listener.resolved().kind, AddressKind::Hls);
    EXPECT_TRUE(listener.tickUntil([&] { return listener.playingWithTitle({}); }))
        << "state " << listener.player().playState();
    EXPECT_EQ(listener.server(), 0);
    listener.player().stop();
}

// A station of its own: its source goes away for a while, and the program
// brings the playback back by itself.
TEST(StationSourceTest, PlaybackComesBackAfterTheSourceReturns) {
    LocalStation station;
    ASSERT_EQ(station.error(), QString());
    E2eSandbox sandbox;
    ASSERT_EQ(sandbox.error(), QString());
    QProcess* process = sandbox.startRunningCopy(
        {{QStringLiteral("Station"), station.value(QStringLiteral("M3U_MP3"))}},
        E2eSandbox::settingsBytes(0, true, true));
    ASSERT_NE(process, nullptr);
    const QStringList titles = station.titles(QStringLiteral("MP3_TITLES"));
    ASSERT_TRUE(showsATitle(sandbox, 0, titles)) << dp::readable(sandbox.display().bytes());

    const qsizetype mark = sandbox.display().size();
    QProcess pause;
    pause.start(QStringLiteral(ORVANTA_SOURCE_DIR "/scripts/local-station"),
                {QStringLiteral("pause-source"), station.value(QStringLiteral("STATION_DIR")),
                 QStringLiteral("4")});
    ASSERT_TRUE(pause.waitForStarted());
    const bool dropped = sandbox.waitForDisplay(
        mark,
        [](const QByteArray& bytes) { return dp::clockAfterStopBlock(bytes, true).has_value(); },
        kE2ePlayMs);
    const qsizetype dropMark = sandbox.display().size();
    pause.waitForFinished(60000);

    EXPECT_TRUE(dropped) << dp::readable(sandbox.display().bytesFrom(mark));
    EXPECT_EQ(pause.exitCode(), 0) << pause.readAllStandardError().toStdString();
    EXPECT_TRUE(showsATitle(sandbox, dropMark, titles))
        << dp::readable(sandbox.display().bytesFrom(dropMark));
    EXPECT_EQ(process->state(), QProcess::Running);
}

}  // namespace
