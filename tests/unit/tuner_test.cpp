/*
 * Drives a tuner from the request for a playlist, through the listing of its servers, to playing,
 * failing over, retrying and giving up. The player, downloader and clock are fakes, so a test
 * reads the outcome from the player's call log and from the recorded events. Most tests use a
 * worker that completes the request within the call and can check at once; two use a real worker
 * thread and have to run the event loop until the answer arrives. In the retry tests time moves
 * only when the clock is advanced, and the tuner notices a change of the player's state when tick
 * hands it over.
 */
#include "playback/Tuner.h"
#include "fakes/FakeDownloader.h"
#include "fakes/FakeMediaPlayer.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/InlineWorker.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString kUrl = QStringLiteral("http://127.0.0.1:9/list.pls");
// In the order in which SetUp writes them, where File2 comes before File1. Comparing servers()
// with this list therefore pins the order of the lines, not of the entry numbers.
const QStringList kServers = {QStringLiteral("http://127.0.0.1:9/2"),
                              QStringLiteral("http://127.0.0.1:9/1")};

// Notes the tuner's callbacks in the order they come. Reasons from both kinds of failure go into
// one list of their own, so clearing the events leaves them in place.
struct RecordingEvents : TunerEvents {
    void serversChanged() override { events << QStringLiteral("servers"); }
    void playlistFailed(const QString& reason) override {
        events << QStringLiteral("failed");
        reasons << reason;
    }
    // The index is part of the text, so a test can tell a server that was given up from -1, which
    // comes when there was none to play.
    void gaveUp(int server, const QString& reason) override {
        events << QStringLiteral("gave up %1").arg(server);
        reasons << reason;
    }
    QStringList reasons;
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
    FakeMonotonicClock clock;
    InlineWorker worker;
    // Declared last because it works on the other members: they must exist before it and outlive
    // it, and members are destroyed in reverse order.
    Tuner tuner{player, downloader, worker, events, clock, kPlaylistFileName};
};

TEST_F(TunerTest, ListsTheServersThenPlaysServerZero) {
    // The hook runs during the download, the one moment at which the state between the old station
    // and the new list can be seen.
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
    // Forgets the first station's calls and events, so the checks below see the failing request
    // alone.
    player.clearLog();
    events.events.clear();

    tuner.startPlayingPlaylist(QStringLiteral("http://127.0.0.1:9/gone.pls"),
                               QStringLiteral("Gone"));

    // A request that fails outright changes the name and empties the list, but the current server
    // and the player stay as they were: what was playing goes on. A playlist that arrives with
    // nothing to play stops the player instead.
    EXPECT_EQ(events.events, QStringList{QStringLiteral("failed")});
    EXPECT_TRUE(tuner.servers().isEmpty());
    EXPECT_EQ(tuner.stationName(), QStringLiteral("Gone"));
    EXPECT_EQ(tuner.currentServer(), kServers[0]);
    EXPECT_TRUE(player.calls().isEmpty());
}

// A read-only data directory must not keep the station from playing.
TEST(TunerPlaylistFileTest, WithoutAWritableDirectoryItPlaysAndSaysSoOnce) {
    FakeMediaPlayer player;
    FakeDownloader downloader;
    RecordingEvents events;
    FakeMonotonicClock clock;
    InlineWorker worker;
    // The directory in this path does not exist, so the playlist file cannot be created there.
    Tuner tuner{player, downloader, worker,
                events, clock,      QStringLiteral("no-such-dir/playlist.txt")};
    downloader.bodies.insert(kUrl, "[playlist]\nFile1=" + kServers[0].toLatin1() + "\n");

    ::testing::internal::CaptureStderr();
    tuner.startPlayingPlaylist(kUrl, QStringLiteral("Radio"));
    tuner.startPlayingPlaylist(kUrl, QStringLiteral("Radio"));
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(tuner.currentServer(), kServers[0]);
    // Ends at the bracket because the system's own error text follows, which differs between
    // platforms.
    const std::string note = "no-such-dir/playlist.txt could not be written (";
    ASSERT_NE(said.find(note), std::string::npos) << said;
    // The second search starts one character past the first hit. Finding nothing there proves that
    // two requests left a single note.
    EXPECT_EQ(said.find(note, said.find(note) + 1), std::string::npos) << said;
    EXPECT_NE(said.find("; the playlist is read from memory\n"), std::string::npos) << said;
}

TEST_F(TunerTest, ServerIndexOutsideTheListChangesNothing) {
    tuner.startPlayingPlaylist(kUrl, QStringLiteral("Radio"));
    player.clearLog();
    // The valid indexes are 0 and 1, so 2 is the first one past the end.
    for (const int index : {-1, 2, 100}) {
        EXPECT_FALSE(tuner.connectToServer(index)) << index;
    }
    EXPECT_TRUE(player.calls().isEmpty());
    EXPECT_EQ(tuner.currentServer(), kServers[0]);
}

TEST_F(TunerTest, IsPlayingOnlyInThePlayersPlayingState) {
    // isPlaying asks the player directly, so no tick is needed between setting the state and the
    // check.
    for (const int state : {wmppsUndefined, wmppsBuffering, wmppsTransitioning, wmppsReady}) {
        player.state = state;
        EXPECT_FALSE(tuner.isPlaying()) << state;
    }
    player.state = wmppsPlaying;
    EXPECT_TRUE(tuner.isPlaying());
}

// Runs the calling thread's event loop in short turns until the condition holds or 30 seconds are
// over. The condition is asked once more at the end, so the result tells success from a timeout
// and a late success still counts. Answers from a worker thread arrive in this loop, so sleeping
// here would not let them in.
bool spinUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// On the real worker a request returns at once and the event loop goes on
// while the playlist downloads; what waits behind the gate runs once the
// servers are in and the first one connected.
TEST(TunerWorkerTest, TheRequestGoesOnWhenTheWorkerHandsTheAnswerBack) {
    FakeMediaPlayer player;
    FakeDownloader downloader;
    RecordingEvents events;
    FakeMonotonicClock clock;
    ThreadWorker worker;
    Tuner tuner{player, downloader, worker, events, clock, kPlaylistFileName};
    downloader.bodies.insert(kUrl, "[playlist]\nFile1=" + kServers[0].toLatin1() + "\n");
    std::atomic<bool> release = false;
    // Runs on the worker's thread and holds the download open until the timer below releases it.
    // The deadline keeps a failing test from hanging for good.
    downloader.onDownload = [&release](const QString&) {
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!release && !deadline.hasExpired()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    bool timerFired = false;
    // Fires only if the event loop runs while the download is held. If the request blocked its
    // caller, the release would not come before the hook's own deadline.
    QTimer::singleShot(0, [&] {
        timerFired = true;
        release = true;
    });

    tuner.startPlayingPlaylist(kUrl, QStringLiteral("Radio"));
    // Checked before the loop gets a turn: the request is under way and has reported nothing yet.
    EXPECT_TRUE(tuner.resolving());
    EXPECT_TRUE(tuner.gate().busy());
    EXPECT_TRUE(events.events.isEmpty());
    QStringList waited;
    // Notes the current server at the moment the gate lets it run. An entry with the first
    // server's address therefore proves that the connection was made by then, not merely that the
    // gate opened.
    tuner.gate().runWhenIdle([&] { waited << tuner.currentServer(); });
    ASSERT_TRUE(spinUntil([&] { return !waited.isEmpty(); }));

    EXPECT_TRUE(timerFired);
    EXPECT_EQ(waited, QStringList{kServers[0]});
    EXPECT_EQ(events.events, QStringList{QStringLiteral("servers")});
    EXPECT_FALSE(tuner.resolving());
}

// A tuner that is gone before its download ends is told nothing; the worker
// still ends its download.
TEST(TunerWorkerTest, NoAnswerReachesATunerThatIsGone) {
    FakeMediaPlayer player;
    FakeDownloader downloader;
    RecordingEvents events;
    FakeMonotonicClock clock;
    ThreadWorker worker;
    // Keeps the download going until it is cancelled, so the tuner is certain to be destroyed
    // before an answer exists.
    downloader.onDownload = [&downloader](const QString&) {
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!downloader.cancelled && !deadline.hasExpired()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    {
        // Lives only in this block. Leaving it destroys the tuner with its request still at the
        // worker, while the events and the fakes stay alive to show a stray answer.
        Tuner tuner{player, downloader, worker, events, clock, kPlaylistFileName};
        tuner.startPlayingPlaylist(kUrl, QStringLiteral("Radio"));
    }
    bool later = false;
    QObject context;
    // An empty job handed over after the download. Its answer marks the point by which the
    // download's own would have arrived, so the empty event list that follows means something.
    worker.run([] {}, &context, [&later] { later = true; });
    ASSERT_TRUE(spinUntil([&] { return later; }));
    EXPECT_TRUE(events.events.isEmpty());
}

const QString kStream = QStringLiteral("http://127.0.0.1:9/live");

// The calls the player gets for one connection, in their order.
QStringList connectTo(const QString& server) {
    return {QStringLiteral("setUrl ") + server, QStringLiteral("play")};
}

TEST_F(TunerTest, AFailedRequestGivesItsReason) {
    // The reason reaches the events unchanged, as the downloader gave it.
    downloader.failures.insert(QStringLiteral("http://127.0.0.1:9/gone.pls"),
                               QStringLiteral("HTTP status 404 Not Found"));
    tuner.startPlayingPlaylist(QStringLiteral("http://127.0.0.1:9/gone.pls"), QString());
    EXPECT_EQ(events.reasons, QStringList{QStringLiteral("HTTP status 404 Not Found")});
}

// A response that arrives intact but offers nothing to play, and the reason the user is to be
// told.
struct NothingCase {
    const char* name;
    QByteArray contentType;
    QByteArray body;
    const char* reason;
};

void PrintTo(const NothingCase& c, std::ostream* os) {
    *os << c.name;
}

// TunerTest already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TunerNothingToPlayTest : public TunerTest,
                               public ::testing::WithParamInterface<NothingCase> {};

// The old station must not play on under the new one's name.
TEST_P(TunerNothingToPlayTest, StopsWhatPlayedAndSaysWhy) {
    const NothingCase& c = GetParam();
    const QString next = QStringLiteral("http://127.0.0.1:9/next");
    downloader.bodies.insert(next, c.body);
    downloader.heads.insert(next, {c.contentType, false});
    // A station has to be playing first, or the stop below would show nothing.
    tuner.startPlayingPlaylist(kUrl, QStringLiteral("Radio"));
    player.state = wmppsPlaying;
    player.clearLog();
    events.events.clear();

    tuner.startPlayingPlaylist(next, QStringLiteral("Next"));

    // The empty or unusable list is announced before the tuner gives up, and -1 says that no
    // server was reached.
    EXPECT_EQ(events.events,
              QStringList({QStringLiteral("servers"), QStringLiteral("gave up -1")}));
    EXPECT_EQ(events.reasons, QStringList{QString::fromUtf8(c.reason)});
    EXPECT_EQ(player.calls(), QStringList({QStringLiteral("stop"), QStringLiteral("close")}));
    EXPECT_EQ(tuner.stationName(), QStringLiteral("Next"));
    EXPECT_TRUE(tuner.currentServer().isEmpty());
    EXPECT_FALSE(tuner.active());
}

// The first reason is for a playlist that was understood but has no entries, the second for a body
// that could not be read as a playlist at all.
const char* const kNamesNone = "The playlist names no server that can be played.";
const char* const kUnreadable = "The playlist could not be read.";

// The byte array is given its length of 12 because it holds zero bytes, at which a plain literal
// would end. In the XSPF row each entity repeats the one before ten times: 10, 100, 1000 and
// finally 10,000 characters from a document of a few hundred, which has to be reported as
// unreadable and not expanded.
INSTANTIATE_TEST_SUITE_P(
    Playlists, TunerNothingToPlayTest,
    ::testing::Values(
        NothingCase{"Empty", "audio/x-scpls", "", kNamesNone},
        NothingCase{"PlsWithoutEntries", "audio/x-scpls", "[playlist]\nNumberOfEntries=0\n",
                    kNamesNone},
        NothingCase{"M3uWithoutEntries", "audio/x-mpegurl", "#EXTM3U\n", kNamesNone},
        NothingCase{"Compressed", "audio/x-scpls",
                    QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\x8B\xAE", 12),
                    kUnreadable},
        NothingCase{"XspfThatExpandsWithoutEnd", "application/xspf+xml",
                    "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\">"
                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                    "<playlist><trackList><track><location>&d;</location></track></trackList>"
                    "</playlist>",
                    kUnreadable},
        NothingCase{"TextOfNoKnownForm", "text/plain", "Radio One is off the air.\n", kUnreadable}),
    CaseName());

// The tuner over a clock the test moves, following the player's state as the
// window's tick hands it over.
class TunerRetryTest : public ::testing::Test {
protected:
    // Sets the response for the address before asking for it, because the worker here completes
    // the request within the call. Without a type the tuner has to judge by the body and the
    // address.
    void start(const QString& url, const QByteArray& body, const QByteArray& type = {}) {
        downloader.bodies.insert(url, body);
        downloader.heads.insert(url, ResponseHead{type, false});
        tuner.startPlayingPlaylist(url, QStringLiteral("Radio"));
    }
    // Changes the player's state and hands the same value to tick, so that what the tuner asks of
    // the player and what it is told agree. Time does not move here.
    void tickIn(int state) {
        player.state = state;
        tuner.tick(state);
    }

    FakeMediaPlayer player;
    FakeDownloader downloader;
    RecordingEvents events;
    FakeMonotonicClock clock;
    InlineWorker worker;
    Tuner tuner{player, downloader, worker, events, clock, kPlaylistFileName};
};

TEST_F(TunerRetryTest, AStreamAddressIsItsOwnServerAndPlaysAtOnce) {
    // The length is spelled out because the literal holds zero bytes.
    start(kStream, QByteArray("ID3\x04\0\0\0\0\0\0", 10), "audio/mpeg");
    EXPECT_EQ(events.events, QStringList{QStringLiteral("servers")});
    EXPECT_EQ(tuner.servers(), QStringList{kStream});
    EXPECT_EQ(player.calls(), connectTo(kStream));
}

TEST_F(TunerRetryTest, RefusedEntriesStayListedButAreNeverPlayed) {
    const QString good = QStringLiteral("http://127.0.0.1:9/good");
    start(QStringLiteral("http://127.0.0.1:9/list.m3u"),
          "file:///dev/zero\nudp://0.0.0.0:5004\n" + good.toLatin1() + "\n", "audio/x-mpegurl");
    // Refused entries keep their rows, so the indexes of servers() and playable() match and a row
    // the user picks still means the same server.
    EXPECT_EQ(tuner.servers(), QStringList({QStringLiteral("file:///dev/zero"),
                                            QStringLiteral("udp://0.0.0.0:5004"), good}));
    EXPECT_EQ(tuner.playable(), QList<bool>({false, false, true}));
    EXPECT_EQ(player.calls(), connectTo(good));

    // Choosing a refused row plays the next playable one instead.
    player.clearLog();
    // The call succeeds although row 0 is refused: the search goes on from that row to the next
    // playable one, here row 2.
    EXPECT_TRUE(tuner.connectToServer(0));
    EXPECT_EQ(player.calls(), connectTo(good));
}

TEST_F(TunerRetryTest, APlaylistOfRefusedEntriesOnlyStopsThePlayer) {
    // The entry is still listed, but with nothing playable the player is stopped and closed, just
    // as for an empty playlist.
    start(QStringLiteral("http://127.0.0.1:9/list.pls"), "[playlist]\nFile1=file:///etc/passwd\n");
    EXPECT_EQ(tuner.servers(), QStringList{QStringLiteral("file:///etc/passwd")});
    EXPECT_EQ(player.calls(), QStringList({QStringLiteral("stop"), QStringLiteral("close")}));
    EXPECT_TRUE(tuner.currentServer().isEmpty());
}

TEST_F(TunerRetryTest, AServerThatFailsBeforePlayingIsFollowedByTheNext) {
    start(kUrl, "[playlist]\nFile1=" + kServers[0].toLatin1() +
                    "\nFile2=" + kServers[1].toLatin1() + "\n");
    player.clearLog();
    // Still connecting, which is no failure. Ready without having played is one, and the next
    // server is tried within the same tick, without a wait.
    tickIn(wmppsTransitioning);
    EXPECT_TRUE(player.calls().isEmpty());
    tickIn(wmppsReady);
    EXPECT_EQ(player.calls(), connectTo(kServers[1]));
    EXPECT_EQ(tuner.currentServer(), kServers[1]);

    // The last one fails too: the error state stays, nothing more is tried.
    player.clearLog();
    // The list is not started over after its last server. Five minutes later the tuner still does
    // nothing, unlike after a drop, where it keeps a retry pending.
    tickIn(wmppsReady);
    clock.advance(std::chrono::minutes(5));
    tickIn(wmppsReady);
    EXPECT_TRUE(player.calls().isEmpty());
    EXPECT_FALSE(tuner.playingOrRetrying());
}

TEST_F(TunerRetryTest, ADropIsRetriedAfterASecondAndStopCancelsTheNext) {
    start(kStream, "OggS0000", "audio/ogg");
    tickIn(wmppsPlaying);
    player.clearLog();

    // One drop that shows up as two states in turn. The second must neither start another retry
    // nor put off the pending one.
    tickIn(wmppsMediaEnded);
    tickIn(wmppsStopped);
    EXPECT_TRUE(tuner.retryPending());
    EXPECT_TRUE(tuner.reconnecting());
    EXPECT_TRUE(tuner.playingOrRetrying()) << "quitting now saves Playing";
    // The wait is a full second: at 999 ms nothing happens, and with the one millisecond added
    // below the same server is connected again.
    clock.advance(std::chrono::milliseconds(999));
    tuner.tick(wmppsStopped);
    EXPECT_TRUE(player.calls().isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    tuner.tick(wmppsStopped);
    EXPECT_EQ(player.calls(), connectTo(kStream));

    // It fails again: the next try waits 2 s, unless STOP comes first.
    tickIn(wmppsReady);
    tuner.disconnectFromServer();
    // Cleared after the disconnect, so whatever that call asked of the player does not count. The
    // five minutes are far beyond the 2 s wait and prove that the retry is gone, not just late.
    player.clearLog();
    clock.advance(std::chrono::minutes(5));
    tickIn(wmppsStopped);
    EXPECT_TRUE(player.calls().isEmpty());
    EXPECT_FALSE(tuner.playingOrRetrying());
}

TEST_F(TunerRetryTest, SuspendHoldsTheRetryAndResumeTriesAtOnce) {
    start(kStream, "OggS0000", "audio/ogg");
    tickIn(wmppsPlaying);
    // The drop that leaves a retry pending, which suspend then holds.
    tickIn(wmppsReady);
    player.clearLog();

    tuner.suspend();
    clock.advance(std::chrono::minutes(5));
    tuner.tick(wmppsReady);
    EXPECT_TRUE(player.calls().isEmpty());
    // Connects within the call. Neither a tick nor any further time is needed, though the wait ran
    // out long ago.
    tuner.resume();
    EXPECT_EQ(player.calls(), connectTo(kStream));
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// Ticks every 500 ms for the time given, the player in state, data flowing
// or not; returns the player calls made meanwhile.
struct StallCase {
    const char* name;
    int state;         // the player's state while nothing flows
    bool playedFirst;  // the stream played, with data, before it stalled
    // The calls wanted from the very tick at which the ten seconds are up.
    QStringList expected;
};

// A stall stops the player without closing it, unlike the stop and close that follow when there is
// nothing to play.
QStringList stop() {
    return {QStringLiteral("stop")};
}

class TunerStallTest : public TunerRetryTest, public ::testing::WithParamInterface<StallCase> {
protected:
    // Advances the clock before each tick, so the last tick falls exactly at the end of the span:
    // 9500 ms make 19 ticks, the last at 9.5 s. The log is cleared first, so the result holds the
    // calls of this span alone.
    QStringList runFor(std::chrono::milliseconds span, int state) {
        player.clearLog();
        for (std::chrono::milliseconds done{0}; done < span; done += 500ms) {
            clock.advance(500ms);
            tickIn(state);
        }
        return player.calls();
    }
};

TEST_P(TunerStallTest, TenSecondsWithoutDataCountAsAFailure) {
    const StallCase& c = GetParam();
    start(kUrl, "[playlist]\nFile1=" + kServers[0].toLatin1() +
                    "\nFile2=" + kServers[1].toLatin1() + "\n");
    if (c.playedFirst) {
        runFor(30s, wmppsPlaying);
    }
    // From here the ten seconds count, either from the connection, if nothing was ever received,
    // or from the last tick that saw data.
    player.flowing = false;

    EXPECT_TRUE(runFor(9500ms, c.state).isEmpty()) << "not before 10 s";
    // The twentieth tick, at 10 s. Each row wants a lone stop, so the current server must still be
    // the first: a stall does not move on to the second, although the list has one.
    EXPECT_EQ(runFor(500ms, c.state), c.expected);
    EXPECT_EQ(tuner.currentServer(), c.expected.size() > 1 ? kServers[1] : kServers[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, TunerStallTest,
    ::testing::Values(
        // A server that accepts and never sends: tried again on the same server after 1 s.
        StallCase{"NeverSends", wmppsTransitioning, false, stop()},
        // A stream that stops sending: a drop, retried on the same server after 1 s.
        StallCase{"StopsSending", wmppsPlaying, true, stop()},
        StallCase{"RunsDryBuffering", wmppsBuffering, true, stop()}),
    CaseName());

TEST_F(TunerRetryTest, AStallIsRetriedLikeADropAndFlowingDataKeepsTheStream) {
    start(kStream, "OggS0000", "audio/ogg");
    // Data that flows, however slowly the ticks come, is no stall.
    for (int i = 0; i < 20; ++i) {
        // Twenty steps of 9 s make three minutes, but each tick sees data and starts the count
        // anew. Only the time since the last data matters.
        clock.advance(9s);
        tickIn(wmppsPlaying);
    }
    EXPECT_EQ(player.calls(), connectTo(kStream));
    player.clearLog();

    player.flowing = false;
    // A single tick is enough, because the time is measured by the clock and not by the number of
    // ticks.
    clock.advance(10s);
    tickIn(wmppsPlaying);
    EXPECT_EQ(player.calls(), stop());
    EXPECT_TRUE(tuner.retryPending());
    EXPECT_TRUE(tuner.reconnecting());

    // While the retry waits no watchdog runs; the retry comes after 1 s.
    player.clearLog();
    tickIn(wmppsStopped);
    // The player still reports no data, yet no second stop is wanted here, just the new
    // connection.
    clock.advance(1s);
    tickIn(wmppsStopped);
    EXPECT_EQ(player.calls(), connectTo(kStream));

    // The new connection has its own 10 s from the moment it was made.
    player.clearLog();
    // The count starts over at the reconnect: 9999 ms pass quietly, and the next millisecond
    // brings the stop. Without that fresh start the new connection would be cut off at once.
    clock.advance(9999ms);
    tickIn(wmppsTransitioning);
    EXPECT_TRUE(player.calls().isEmpty());
    clock.advance(1ms);
    tickIn(wmppsTransitioning);
    EXPECT_EQ(player.calls(), stop());
}

// A server address and whether a retry to it has to wait while the network is down.
struct NetworkCase {
    const char* name;
    const char* server;
    bool waits;
};

class TunerNetworkTest : public TunerRetryTest,
                         public ::testing::WithParamInterface<NetworkCase> {};

// A drop while the network is down waits for it, unless the server is on this
// machine.
TEST_P(TunerNetworkTest, ADropWaitsForTheNetworkUnlessTheServerIsLocal) {
    const NetworkCase& c = GetParam();
    const QString server = QString::fromLatin1(c.server);
    start(server, "OggS0000", "audio/ogg");
    tickIn(wmppsPlaying);
    // The network goes down before the drop, so the tuner already knows of it when the retry is
    // set up.
    tuner.networkChanged(false);
    tickIn(wmppsReady);
    player.clearLog();
    // The retry's first wait is over now. A local server is connected at this tick; for another
    // one the retry stays on hold.
    clock.advance(1s);
    tickIn(wmppsReady);

    EXPECT_EQ(tuner.waitingForNetwork(), c.waits);
    EXPECT_EQ(player.calls(), c.waits ? QStringList() : connectTo(server));
    player.clearLog();
    // The return of the network connects a waiting server at once, without a tick. A local server
    // was connected before and must not be connected a second time.
    tuner.networkChanged(true);
    EXPECT_EQ(player.calls(), c.waits ? connectTo(server) : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TunerNetworkTest,
    ::testing::Values(NetworkCase{"Loopback", "http://127.0.0.1:8000/live", false},
                      NetworkCase{"LoopbackNet", "http://127.1.2.3:8000/live", false},
                      NetworkCase{"Localhost", "http://localhost:8000/live", false},
                      NetworkCase{"Ipv6Loopback", "http://[::1]:8000/live", false},
                      NetworkCase{"MappedLoopback", "http://[::ffff:127.0.0.1]:8000/live", false},
                      NetworkCase{"Named", "http://radio.example/live", true},
                      NetworkCase{"NamedLikeLoopback", "http://127.0.0.1.example/live", true},
                      NetworkCase{"LocalNetwork", "http://192.168.1.20:8000/live", true}),
    CaseName());

}  // namespace
