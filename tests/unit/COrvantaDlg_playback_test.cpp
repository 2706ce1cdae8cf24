/*
 * Plays stations through the whole window and checks four views of the result together: the
 * tuner's state, the servers list on screen, the calls the player received and the playlist kept
 * on disk. The first part uses the real downloader against a loopback server; the rest uses an
 * in-memory one whose hook can hold a download open. By default a request has finished when
 * playAddress returns, while worker.onAThread moves the download to another thread, so a test can
 * send commands, stops or a close in the middle of it. Later tests drop the station and take the
 * network or power away, moving time with a fake steady clock.
 */
#include "app/SessionMediaControl.h"
#include "playback/CurlDownloader.h"
#include "playback/NullMediaPlayer.h"
#include "support/CaseName.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "support/StationHelpers.h"
#include "support/WindowFixture.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <QTimer>

#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using N = COrvantaDlg::Notification;

const QString kErrorText = QStringLiteral("Error during getting playlist!\nCan file be saved?");
// Two servers with LF line ends; the new playlist below has CRLF, so both forms are read.
const QByteArray kOldPlaylist =
    "[playlist]\nFile1=http://old.example/1\nFile2=http://old.example/2\n";
const QStringList kOldServers = {QStringLiteral("http://old.example/1"),
                                 QStringLiteral("http://old.example/2")};
const QByteArray kNewPlaylist =
    "[playlist]\r\nFile2=http://new.example/2\r\nTitle2=x\r\nFile1=http://new.example/1\r\n";
const QStringList kNewServers = {QStringLiteral("http://new.example/2"),
                                 QStringLiteral("http://new.example/1")};

QStringList rows(const ListBox& list) {
    QStringList texts;
    for (int i = 0; i < list.GetCount(); ++i) {
        texts.append(list.GetText(i));
    }
    return texts;
}

// The marker for a file that can't be opened keeps a missing playlist apart from an empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The window on the real downloader, against a server of its own.
struct CurlWindow : WindowFixture {
    CurlWindow() {
        server.route("/old.pls", {200, kOldPlaylist, {}, true, false});
        server.route("/new.pls", {200, kNewPlaylist, {}, true, false});
        // The body is a valid playlist, so the 404 status alone must make the request fail.
        server.route("/missing.pls", {404, kNewPlaylist, {}, true, false});
        server.redirect("/moved.pls", "/new.pls");
        server.route("/stream", {200, kNewPlaylist, {}, false, true});
        // This one starts as a valid playlist too and is padded with 1 MiB of '#', so its size is
        // what gets it refused.
        server.route("/large.pls",
                     {200, kNewPlaylist + QByteArray(1024 * 1024, '#'), {}, false, false});
    }

    // Builds the window and lets it play the old playlist, as a user had.
    COrvantaDlg& playingOld() {
        writeStationsFile({{QStringLiteral("Old"), server.url("/old.pls")}});
        // Built here rather than by the fixture's own helper, as this window needs curlPlatform
        // with the real downloader in it.
        window = std::make_unique<COrvantaDlg>(curlPlatform);
        window->loadStationsFromFile();
        window->session().playAddress(server.url("/old.pls"));
        // Dropping the calls made for the old playlist lets a test compare the whole log with what
        // its own request caused.
        player.clearLog();
        return *window;
    }

    LoopbackHttpServer server;
    RefusingPort refusing;
    CurlDownloader curl{5000ms, 3000ms};
    // The fixture's own parts in the order Platform takes them, with curl in place of the fake
    // downloader.
    Platform curlPlatform{player,      curl,        worker, serialDevice, registry,
                          serialPorts, shellTray,   modal,  power,        clock,
                          inbox,       preferences, tone,   steadyClock,  directory,
                          network,     recorder,    files,  logos};
};

// The address is a function of the fixture, since the ports in it are not known until the server
// and the refusing port exist.
struct RequestCase {
    const char* name;
    std::function<QString(CurlWindow&)> url;
    bool succeeds;
};

// Without this GoogleTest would print the parameter as raw bytes in its failure messages.
void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.name;
}

class PlaylistRequestTest : public ::testing::TestWithParam<RequestCase> {
protected:
    CurlWindow f;
};

// A request either replaces everything or leaves the old station playing. On failure the player
// gets no call, the playlist on disk and the rows on screen stay old, and one error box appears.
// Two things change even so: the station name is already the new one, and the tuner's own list of
// servers is empty.
TEST_P(PlaylistRequestTest, PlaysANewPlaylistOrKeepsWhatPlays) {
    COrvantaDlg& dlg = f.playingOld();
    // The old playlist has to be playing by now, or "kept what plays" below would prove nothing.
    ASSERT_EQ(rows(serversList(dlg)), kOldServers);
    ASSERT_EQ(dlg.tuner().currentServer(), kOldServers.front());
    ASSERT_TRUE(f.modal.boxes.empty());
    const QString url = GetParam().url(f);
    // The address is listed as "New" before it is requested, as the name is looked up in the
    // loaded stations.
    writeStationsFile({{QStringLiteral("New"), url}});
    dlg.loadStationsFromFile();

    addressEdit(dlg)->setText(url);
    EXPECT_TRUE(dlg.dispatch(N::Command, res::IDC_PLAY));

    EXPECT_EQ(dlg.tuner().stationName(), QStringLiteral("New"));
    if (GetParam().succeeds) {
        EXPECT_TRUE(f.modal.boxes.empty());
        EXPECT_EQ(dlg.tuner().servers(), kNewServers);
        EXPECT_EQ(rows(serversList(dlg)), kNewServers);
        EXPECT_EQ(dlg.tuner().currentServer(), kNewServers.front());
        EXPECT_EQ(f.player.calls(), QStringList({QStringLiteral("setUrl http://new.example/2"),
                                                 QStringLiteral("play")}));
        EXPECT_EQ(readFile(QStringLiteral("playlist.txt")), kNewPlaylist);
    } else {
        ASSERT_EQ(f.modal.boxes.size(), 1u);
        EXPECT_EQ(f.modal.boxes.front().text, kErrorText);
        EXPECT_EQ(f.modal.boxes.front().caption, QStringLiteral("Error!"));
        EXPECT_EQ(f.modal.boxes.front().style, unsigned{MB_OK | MB_ICONERROR});
        EXPECT_TRUE(dlg.tuner().servers().isEmpty());
        EXPECT_EQ(rows(serversList(dlg)), kOldServers);
        EXPECT_EQ(dlg.tuner().currentServer(), kOldServers.front());
        EXPECT_TRUE(f.player.calls().isEmpty());
        EXPECT_EQ(readFile(QStringLiteral("playlist.txt")), kOldPlaylist);
    }
    // A failed or finished download must leave no hidden partial file beside playlist.txt.
    // QDir::Hidden is needed, since names with a leading dot are skipped without it.
    EXPECT_TRUE(QDir::current()
                    .entryList({QStringLiteral(".playlist.txt*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// The lambda keeps the bare pointer, so the path must be a string literal or something else that
// outlives the test run.
std::function<QString(CurlWindow&)> http(const char* path) {
    return [path](CurlWindow& f) { return f.server.url(path); };
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PlaylistRequestTest,
    ::testing::Values(
        RequestCase{"Ok", http("/new.pls"), true},
        RequestCase{"NotFound", http("/missing.pls"), false},
        RequestCase{"ConnectionRefused",
                    [](CurlWindow& f) {
                        return QStringLiteral("http://127.0.0.1:%1/new.pls").arg(f.refusing.port());
                    },
                    false},
        RequestCase{"Redirect", http("/moved.pls"), true},
        RequestCase{"EndlessStream", http("/stream"), false},
        RequestCase{"OverTheSizeBound", http("/large.pls"), false},
        RequestCase{
            "LocalFile",
            [](CurlWindow&) { return localFileUrl(QStringLiteral("new.pls"), kNewPlaylist); },
            true},
        RequestCase{"ForbiddenScheme",
                    [](CurlWindow& f) {
                        // The port belongs to the running server, so a refused connection can't be
                        // the cause of the failure.
                        return QStringLiteral("dict://127.0.0.1:%1/new.pls").arg(f.server.port());
                    },
                    false}),
    CaseName());

// The window on the in-memory downloader.
class PlaybackWindowTest : public ::testing::Test {
protected:
    // The bodies are set before the window is built, so a download by any test finds them.
    void SetUp() override {
        f.downloader.bodies.insert(kOldUrl, kOldPlaylist);
        f.downloader.bodies.insert(kNewUrl, kNewPlaylist);
        f.downloader.bodies.insert(kEmptyUrl, "[playlist]\nNumberOfEntries=0\n");
        dlg = &f.construct();
    }

    WindowFixture f;
    COrvantaDlg* dlg = nullptr;
    const QString kOldUrl = QStringLiteral("http://lists.example/old.pls");
    const QString kNewUrl = QStringLiteral("http://lists.example/new.pls");
    const QString kEmptyUrl = QStringLiteral("http://lists.example/empty.pls");
};

TEST_F(PlaybackWindowTest, StationNameIsTheLastExactMatch) {
    // The new address appears twice and the later row wins, giving "Second" rather than "First".
    writeStationsFile({{QStringLiteral("First"), kNewUrl},
                       {QStringLiteral("Other"), kOldUrl},
                       {QStringLiteral("Second"), kNewUrl},
                       {QStringLiteral("Case"), kOldUrl.toUpper()}});
    dlg->loadStationsFromFile();
    dlg->session().playAddress(kNewUrl);
    EXPECT_EQ(dlg->tuner().stationName(), QStringLiteral("Second"));

    // Now the only row differs in case from the requested address. It doesn't match, so the
    // request gets the name for unlisted addresses.
    writeStationsFile({{QStringLiteral("Case"), kOldUrl.toUpper()}});
    f.construct().loadStationsFromFile();
    // construct() has put another window into f.window, so the pointer kept from SetUp has to be
    // replaced before it is used.
    dlg = f.window.get();
    dlg->session().playAddress(kOldUrl);
    EXPECT_EQ(dlg->tuner().stationName(), QStringLiteral("User's station"));
}

TEST_F(PlaybackWindowTest, PlayButtonRequestsTheAddressUntrimmed) {
    addressEdit(*dlg)->clear();
    dlg->OnBnClickedPlay();
    EXPECT_TRUE(f.downloader.requests.isEmpty());
    EXPECT_TRUE(f.modal.boxes.empty());

    // Spaces count as an address: three of them go to the downloader as they are, the request
    // fails and a box appears, while an empty field is ignored without a word.
    addressEdit(*dlg)->setText(QStringLiteral("   "));
    dlg->OnBnClickedPlay();
    EXPECT_EQ(f.downloader.requests, QStringList{QStringLiteral("   ")});
    EXPECT_EQ(f.modal.boxes.size(), 1u);
}

// Unlike a failed download, a playlist that arrives but lists no server does end the old station:
// the player is stopped and closed, and the rows on screen are cleared.
TEST_F(PlaybackWindowTest, PlaylistWithoutServersStopsThePlayerAndSaysWhy) {
    dlg->session().playAddress(kOldUrl);
    f.player.clearLog();

    dlg->session().playAddress(kEmptyUrl);

    ASSERT_EQ(f.modal.boxes.size(), 1u);
    EXPECT_EQ(f.modal.boxes[0].text, kErrorText);
    EXPECT_EQ(f.modal.boxes[0].caption, QStringLiteral("Error!"));
    EXPECT_EQ(f.modal.boxes[0].informative,
              QStringLiteral("The playlist names no server that can be played."));
    EXPECT_TRUE(dlg->tuner().servers().isEmpty());
    EXPECT_EQ(serversList(*dlg).GetCount(), 0);
    EXPECT_EQ(dlg->tuner().currentServer(), QString());
    EXPECT_EQ(f.player.calls(), QStringList({QStringLiteral("stop"), QStringLiteral("close")}));
}

TEST_F(PlaybackWindowTest, RequestingTheSameAddressAgainRestartsAtServerZero) {
    dlg->session().playAddress(kNewUrl);
    // Moves to the second server first, so that a return to server zero can be seen.
    serversList(*dlg).SetCurSel(1);
    dlg->dispatch(N::DoubleClick, res::IDC_ADDRESSLIST);
    ASSERT_EQ(dlg->tuner().currentServer(), kNewServers.at(1));
    f.player.clearLog();

    dlg->session().playAddress(kNewUrl);

    // The playlist is downloaded again for the second request, not reused from the first.
    EXPECT_EQ(f.downloader.requests, QStringList({kNewUrl, kNewUrl}));
    EXPECT_EQ(dlg->tuner().currentServer(), kNewServers.front());
    EXPECT_EQ(f.player.calls(),
              QStringList({QStringLiteral("setUrl http://new.example/2"), QStringLiteral("play")}));
}

TEST_F(PlaybackWindowTest, DoubleClickPlaysTheSelectedServer) {
    dlg->session().playAddress(kNewUrl);
    f.player.clearLog();

    // -1 clears the selection, and a double click with no row selected must play nothing.
    serversList(*dlg).SetCurSel(-1);
    dlg->dispatch(N::DoubleClick, res::IDC_ADDRESSLIST);
    EXPECT_TRUE(f.player.calls().isEmpty());

    serversList(*dlg).SetCurSel(1);
    dlg->dispatch(N::DoubleClick, res::IDC_ADDRESSLIST);
    EXPECT_EQ(dlg->tuner().currentServer(), kNewServers.at(1));
    EXPECT_EQ(f.player.calls(),
              QStringList({QStringLiteral("setUrl http://new.example/1"), QStringLiteral("play")}));
}

// After a failed request the rows on screen and the tuner's list differ: two old rows are still
// shown, but the tuner holds no servers. Row 1 therefore leads to no server, and the click is
// ignored instead of reading past the end of an empty list.
TEST_F(PlaybackWindowTest, RowsLeftByAFailedRequestPlayNothing) {
    dlg->session().playAddress(kOldUrl);
    dlg->session().playAddress(QStringLiteral("http://lists.example/gone.pls"));
    ASSERT_EQ(serversList(*dlg).GetCount(), 2);
    f.player.clearLog();

    serversList(*dlg).SetCurSel(1);
    dlg->dispatch(N::DoubleClick, res::IDC_ADDRESSLIST);

    EXPECT_TRUE(f.player.calls().isEmpty());
    EXPECT_EQ(dlg->tuner().currentServer(), kOldServers.front());
}

TEST_F(PlaybackWindowTest, StopForgetsTheServerButKeepsTheList) {
    // The button and the menu command must act alike, so the station is started anew for the
    // second id.
    for (const int id : {res::IDC_STOP, res::ID_STOP}) {
        dlg->session().playAddress(kNewUrl);
        f.player.clearLog();

        EXPECT_TRUE(dlg->dispatch(N::Command, id));

        EXPECT_TRUE(dlg->tuner().currentServer().isEmpty()) << id;
        EXPECT_EQ(f.player.calls(), QStringList({QStringLiteral("stop"), QStringLiteral("close")}));
        EXPECT_EQ(dlg->tuner().servers(), kNewServers);
        EXPECT_EQ(rows(serversList(*dlg)), kNewServers);
        EXPECT_EQ(dlg->tuner().stationName(), QStringLiteral("User's station"));
    }
}

TEST_F(PlaybackWindowTest, FailingPlayStopsTheOperationAtThatCall) {
    f.player.fail.play = true;
    // The request goes on when its address is resolved; the failure is told
    // there, not thrown back to whoever asked.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(dlg->session().playAddress(kNewUrl));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvanta: player: fake play failure\n");
    // The server is recorded before the player is told to play, so it remains set although that
    // call failed.
    EXPECT_EQ(dlg->tuner().currentServer(), kNewServers.front());

    // Through the message table the failure ends the action, not the program.
    addressEdit(*dlg)->setText(kOldUrl);
    // The address and the servers change to the old station even though play fails again, so the
    // earlier failure doesn't block a new request.
    EXPECT_TRUE(dlg->dispatch(N::Command, res::IDC_PLAY));
    EXPECT_EQ(dlg->tuner().currentServer(), kOldServers.front());
    EXPECT_EQ(rows(serversList(*dlg)), kOldServers);
}

TEST_F(PlaybackWindowTest, FailingStopLeavesThePlayerOpen) {
    dlg->session().playAddress(kNewUrl);
    f.player.clearLog();
    f.player.fail.stop = true;

    EXPECT_TRUE(dlg->dispatch(N::Command, res::IDC_STOP));

    // The tuner forgets its server before it calls the player, so a failing stop can't leave it
    // believing that something plays. The close that would follow is skipped, as the failure ends
    // the sequence.
    EXPECT_TRUE(dlg->tuner().currentServer().isEmpty());
    EXPECT_EQ(f.player.calls(), QStringList{QStringLiteral("stop")});
}

TEST_F(PlaybackWindowTest, PollingGoesOnAfterAFailingTick) {
    // The labels are read through f.window below, as dlg still holds the pointer taken in SetUp.
    f.init();
    f.player.state = wmppsPlaying;
    f.player.online = true;
    f.player.title = QStringLiteral("Artist - Song");
    f.player.fail.getItemInfo = true;

    // Reading the item's details fails in both ticks, so the title never reaches its label, which
    // keeps the dots. The tick after the fault is lifted shows it, which proves that the polling
    // wasn't stopped.
    EXPECT_NO_THROW(f.runTicks(2));
    EXPECT_EQ(label(*f.window, res::IDC_NOWPLAYING)->text(), QStringLiteral("........"));

    f.player.fail.getItemInfo = false;
    f.runTicks(1);
    EXPECT_EQ(label(*f.window, res::IDC_STATE)->text(), QStringLiteral("Playing"));
    EXPECT_EQ(label(*f.window, res::IDC_NOWPLAYING)->text(), QStringLiteral("Artist - Song"));
}

// The download runs off the window's thread while the window stays drawn; a
// tick, a remote command and a tray action that come meanwhile are carried out
// only once it has ended.
TEST_F(PlaybackWindowTest, WhatArrivesDuringADownloadRunsAfterIt) {
    writeStationsFile({{QStringLiteral("Old"), kOldUrl},
                       {QStringLiteral("New"), kNewUrl},
                       {QStringLiteral("Empty"), kEmptyUrl}});
    dlg = &f.init();
    f.player.clearLog();
    // From here the download runs on a thread of its own. The flag is set after init(), so
    // whatever starting the window needed was still done in place.
    f.worker.onAThread = true;
    bool arrived = false;
    // Holds the download thread until the window's thread opens it, so the first download surely
    // lasts as long as the ticks below are given to run.
    ThreadGate ticksWentBy;
    qsizetype pollsAtEnd = -1;
    QStringList callsAtTheNext;  // what the first request had done when the next began
    // The hook runs with the request already counted, so a size of 1 means the first download and
    // 2 the second. The second one notes what the player had been told by then, to show that the
    // first request had been carried out in full.
    f.downloader.onDownload = [&](const QString&) {
        if (f.downloader.requests.size() == 1) {
            ticksWentBy.wait();
        } else if (f.downloader.requests.size() == 2) {
            callsAtTheNext = f.player.calls();
        }
    };
    qsizetype pollsOnArrival = 0;
    // Queued before the request is made, it runs once the event loop turns, when the download is
    // already held at the gate.
    QTimer::singleShot(0, dlg, [&] {
        // A tick asks the player for its play state, so the number of these reads tells how many
        // ticks have run.
        pollsOnArrival = f.player.reads().count(QStringLiteral("playState"));
        f.inbox.post(CommandChannel::SharedSlot, kCommandNext);
        dlg->postCommand(res::ID_NEXTSTATION);
        arrived = true;
        // Twenty periods are enough for many ticks, so an unchanged count means that they were
        // held back, not that they had no time.
        spinTimerPeriods(20, kSessionPeriod);
        pollsAtEnd = f.player.reads().count(QStringLiteral("playState"));
        ticksWentBy.open();
    });

    dlg->session().playAddress(kNewUrl);
    // The wait covers the whole chain: the posted command taken from the inbox, three downloads
    // begun and the last one resolved.
    ASSERT_TRUE(WindowFixture::spinUntil([&] {
        return f.inbox.waiting(CommandChannel::SharedSlot) == 0 &&
               f.downloader.requests.size() == 3 && !dlg->tuner().resolving();
    }));
    ASSERT_TRUE(arrived);
    EXPECT_EQ(pollsAtEnd, pollsOnArrival) << "no tick ran during the download";
    EXPECT_EQ(callsAtTheNext,
              QStringList({QStringLiteral("setUrl http://new.example/2"), QStringLiteral("play")}));
    // The first request is by address and leaves the station list's place on "Old". The two
    // commands then step from there, to "New" and on to "Empty", so the new address is downloaded
    // twice.
    EXPECT_EQ(f.downloader.requests, (QStringList{kNewUrl, kNewUrl, kEmptyUrl}));
}

// Whichever way a STOP comes while a download runs, it cancels the download
// and the requests that wait behind it, and stops at once: no box, the
// station name and the servers list as the cancelled request left them.
struct StopWay {
    // One way for a stop to reach the window. The function gets the fixture, the window and the
    // media controls, and uses the one it needs.
    const char* name;
    std::function<void(WindowFixture&, COrvantaDlg&, SessionMediaControl&)> stop;
};

void PrintTo(const StopWay& way, std::ostream* os) {
    *os << way.name;
}

class StopDuringADownloadTest : public ::testing::TestWithParam<StopWay> {
protected:
    WindowFixture f;
    const QString kOldUrl = QStringLiteral("http://lists.example/old.pls");
    const QString kNewUrl = QStringLiteral("http://lists.example/new.pls");
};

TEST_P(StopDuringADownloadTest, CancelsItAndWhatWaitsAndStopsAtOnce) {
    f.downloader.bodies.insert(kOldUrl, kOldPlaylist);
    f.downloader.bodies.insert(kNewUrl, kNewPlaylist);
    writeStationsFile({{QStringLiteral("Old"), kOldUrl}, {QStringLiteral("New"), kNewUrl}});
    COrvantaDlg& dlg = f.init();
    // The old station is played in place, before the worker is moved to a thread, so its rows are
    // on screen when the cancelled request comes.
    dlg.session().playAddress(kOldUrl);
    ASSERT_EQ(rows(serversList(dlg)), kOldServers);
    SessionMediaControl control(dlg.session());
    f.player.clearLog();
    f.downloader.requests.clear();
    f.modal.boxes.clear();
    f.worker.onAThread = true;
    // Plays the part of a slow server: it holds the new address until the download is cancelled.
    // The deadline of 5 s lets the thread end even when no cancel comes, so a failing test doesn't
    // hang.
    f.downloader.onDownload = [this](const QString& url) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (url == kNewUrl && !f.downloader.cancelled &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
    };
    // By now the download is under way. Two more requests are queued behind it and then the stop
    // comes, so all three have to go.
    QTimer::singleShot(20ms, &dlg, [&] {
        control.openUri(kOldUrl);
        control.playSelected();
        GetParam().stop(f, dlg, control);
    });

    dlg.session().playAddress(kNewUrl);

    // The wait of 4 s is shorter than the hook's 5 s, so a stop that merely waited for the
    // download to end would fail here.
    EXPECT_TRUE(WindowFixture::spinUntil([&] { return !dlg.tuner().resolving(); }, 4000))
        << "the download ran to its end";
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return f.player.calls().size() >= 2; }));
    spinTimerPeriods(20, kSessionPeriod);  // room for anything still waiting
    EXPECT_EQ(f.player.calls(), QStringList({QStringLiteral("stop"), QStringLiteral("close")}));
    // The address opened and the station played while the download ran were dropped, so nothing
    // but the first request was made.
    EXPECT_EQ(f.downloader.requests, QStringList{kNewUrl});
    // The message is evaluated only when the check fails, so front() isn't called on an empty
    // list.
    EXPECT_TRUE(f.modal.boxes.empty()) << f.modal.boxes.front().text.toStdString();
    EXPECT_EQ(dlg.tuner().stationName(), QStringLiteral("New"));
    EXPECT_TRUE(dlg.tuner().servers().isEmpty());
    // The rows are still the old station's, as the cancelled request never brought servers to
    // replace them, while the tuner's own list was emptied when it began.
    EXPECT_EQ(rows(serversList(dlg)), kOldServers);
    EXPECT_FALSE(dlg.tuner().wanted());
    EXPECT_TRUE(dlg.tuner().currentServer().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    WaysIn, StopDuringADownloadTest,
    ::testing::Values(StopWay{"MediaControls", [](WindowFixture&, COrvantaDlg&,
                                                  SessionMediaControl& c) { c.stop(); }},
                      StopWay{"TrayMenu",
                              [](WindowFixture&, COrvantaDlg& d, SessionMediaControl&) {
                                  d.postCommand(res::ID_STOP);
                              }},
                      StopWay{"SharedQueue",
                              [](WindowFixture& f, COrvantaDlg&, SessionMediaControl&) {
                                  // A stop has to be noticed in the inbox while the download runs,
                                  // although a "next" posted there is left waiting until it ends.
                                  f.inbox.post(CommandChannel::SharedSlot, kCommandStop);
                              }},
                      StopWay{"CommandFile",
                              [](WindowFixture& f, COrvantaDlg&, SessionMediaControl&) {
                                  f.inbox.post(CommandChannel::CommandFile, kCommandStop);
                              }}),
    CaseName());

// Thousands of address requests that come during a download leave one, the
// newest, in the place of the first; PLAY requests never merge.
TEST_F(PlaybackWindowTest, WaitingAddressRequestsCoalescePlayRequestsDoNot) {
    // One listed station, so the selected one is "Old" and the PLAY requests are easy to tell from
    // the address requests.
    writeStationsFile({{QStringLiteral("Old"), kOldUrl}});
    dlg = &f.init();
    f.modal.boxes.clear();
    SessionMediaControl control(dlg->session());
    f.worker.onAThread = true;
    ThreadGate released;
    // Holds the first download until all the requests are in; the later ones pass straight
    // through.
    f.downloader.onDownload = [&](const QString& url) {
        if (url == kNewUrl) {
            released.wait();
        }
    };
    QStringList addresses;
    for (int i = 0; i < 2000; ++i) {
        addresses.append(QStringLiteral("http://lists.example/%1.pls").arg(i));
    }
    // The last address is the only one of the 2000 with a body. If an older one were requested, it
    // would fail and put up a box, which the check at the end would catch.
    f.downloader.bodies.insert(addresses.back(), kNewPlaylist);
    QTimer::singleShot(0, dlg, [&] {
        for (int i = 0; i < addresses.size(); ++i) {
            control.openUri(addresses.at(i));
            // The queue begins as address 0, PLAY, address 1. Later addresses replace the one
            // waiting in front, and the PLAY added after address 1000 stays separate. What is left
            // is 1999.pls, PLAY, PLAY.
            if (i == 0 || i == 1000) {
                control.playSelected();
            }
        }
        released.open();
    });

    dlg->session().playAddress(kNewUrl);

    ASSERT_TRUE(WindowFixture::spinUntil([&] { return f.downloader.requests.size() >= 4; }));
    // The wait above ends at the fourth request, so some more periods are let pass for a fifth one
    // to show itself.
    spinTimerPeriods(20, kSessionPeriod);
    EXPECT_EQ(f.downloader.requests, (QStringList{kNewUrl, addresses.back(), kOldUrl, kOldUrl}));
    EXPECT_TRUE(f.modal.boxes.empty());
}

// Closing the window during a download ends it, and Escape hides it, only
// after the download.
TEST_F(PlaybackWindowTest, CloseAndEscapeDuringADownloadWaitForItsEnd) {
    // Both cases run against a held download, with a fresh gate and hook for the second.
    for (const bool escape : {false, true}) {
        dlg = &f.init();
        f.worker.onAThread = true;
        bool arrived = false;
        ThreadGate seenRunning;
        f.downloader.onDownload = [&seenRunning](const QString&) { seenRunning.wait(); };
        QTimer::singleShot(0, dlg, [&] {
            if (escape) {
                // The call goes through QDialog, where reject() is public; being virtual, it still
                // reaches the window's own version if there is one.
                static_cast<QDialog*>(dlg)->reject();
            } else {
                dlg->close();
            }
            arrived = true;
        });

        dlg->session().playAddress(kNewUrl);

        // The call has returned while the download is still held, so the window noted the wish and
        // neither blocked nor acted on it yet.
        EXPECT_TRUE(WindowFixture::spinUntil([&] { return arrived; })) << escape;
        EXPECT_TRUE(dlg->isRunning()) << escape;
        EXPECT_FALSE(dlg->isHidden()) << escape;
        seenRunning.open();
        if (escape) {
            // Escape hides the window, once the download is done, and the program runs on.
            EXPECT_TRUE(WindowFixture::spinUntil([&] { return dlg->isHidden(); }));
            EXPECT_TRUE(dlg->isRunning());
        } else {
            EXPECT_TRUE(WindowFixture::spinUntil([&] { return !dlg->isRunning(); }));
            EXPECT_EQ(dlg->result(), IDOK);
        }
        // The hook refers to the gate, which dies at the end of this pass, so it must not be left
        // in the downloader.
        f.downloader.onDownload = nullptr;
    }
}

// A drop waits for its retry; after a suspend and resume the station is tried
// again at once, and STOP leaves nothing to retry.
TEST_F(PlaybackWindowTest, ResumeRetriesADroppedStationAtOnceAndStopCancels) {
    dlg = &f.init();
    dlg->session().playAddress(kNewUrl);
    // One tick sees the station playing and the next sees the player ready again, which is taken
    // as a drop and leaves a retry pending.
    f.player.state = wmppsPlaying;
    f.runTicks(1);
    f.player.state = wmppsReady;
    f.runTicks(1);
    ASSERT_TRUE(dlg->tuner().retryPending());
    f.player.clearLog();

    // The fake steady clock isn't moved, so the new connection can't come from the retry's delay
    // running out; the resume itself causes it.
    f.power.suspend();
    f.power.resume();
    EXPECT_EQ(f.player.calls(),
              QStringList({QStringLiteral("setUrl http://new.example/2"), QStringLiteral("play")}));

    f.runTicks(1);  // the retry fails as well
    ASSERT_TRUE(dlg->tuner().retryPending());
    // STOP has to drop the pending retry as well, or the station would start again by itself
    // later.
    dlg->dispatch(N::Command, res::IDC_STOP);
    EXPECT_FALSE(dlg->tuner().retryPending());
    EXPECT_FALSE(dlg->tuner().playingOrRetrying());
}

// The network goes while a station plays: its drop waits, saying so, without
// spending retries; it comes back and the station connects at once. The same
// after a resume while the network is still away.
TEST_F(PlaybackWindowTest, ADropWaitsForTheNetworkAndReconnectsWhenItReturns) {
    const QStringList reconnect = {QStringLiteral("setUrl http://new.example/2"),
                                   QStringLiteral("play")};
    const QString waiting = QStringLiteral("Waiting for the network");
    dlg = &f.init();
    dlg->session().playAddress(kNewUrl);
    f.player.state = wmppsPlaying;
    f.runTicks(1);

    f.network.set(false);
    // The network is reported down while the player still plays. That alone changes nothing: the
    // label keeps the server's address until the stream itself drops.
    f.runTicks(1);
    EXPECT_EQ(label(*dlg, res::IDC_CONNECTION)->text(), QStringLiteral("http://new.example/2"))
        << "playing on needs no network that says it is up";
    f.player.state = wmppsReady;
    f.player.clearLog();
    f.runTicks(3);
    EXPECT_EQ(label(*dlg, res::IDC_CONNECTION)->text(), waiting);
    // The station still counts as wanted while it waits, and that is what lets it come back
    // without the user.
    EXPECT_TRUE(dlg->tuner().playingOrRetrying());
    f.steadyClock.advance(1100ms);  // past the first retry's delay
    f.runTicks(3);
    // Even past the delay the player gets no call, so no attempt is wasted while the network is
    // away.
    EXPECT_TRUE(f.player.calls().isEmpty());

    // No tick is run between the network's return and the check, so the reconnection comes from
    // the change itself and not from polling.
    f.network.set(true);
    EXPECT_EQ(f.player.calls(), reconnect);
    f.player.state = wmppsTransitioning;
    f.runTicks(1);
    EXPECT_EQ(label(*dlg, res::IDC_CONNECTION)->text(), QStringLiteral("http://new.example/2"));

    // Asleep while playing, awake before the network: it waits without the old connection.
    f.player.state = wmppsPlaying;
    f.runTicks(1);
    // The network goes away during the sleep, after the suspend, so the window first has to deal
    // with that when it wakes.
    f.power.suspend();
    f.network.set(false);
    f.player.clearLog();
    f.power.resume();
    // With no network the old connection is merely stopped, and no new one is tried yet.
    EXPECT_EQ(f.player.calls(), QStringList{QStringLiteral("stop")});
    // The fake player doesn't change its state by itself, so the test reports the stop that was
    // just asked for.
    f.player.state = wmppsStopped;
    f.runTicks(1);
    EXPECT_EQ(label(*dlg, res::IDC_CONNECTION)->text(), waiting);
    f.player.clearLog();
    f.network.set(true);
    EXPECT_EQ(f.player.calls(), reconnect);
}

TEST_F(PlaybackWindowTest, TheErrorBoxShowsTheReasonBelowItsTextAndTheAddressInItsDetails) {
    // A failure set for the address gives the reason in words, which must reach the box unchanged.
    f.downloader.failures.insert(QStringLiteral("http://lists.example/gone.pls"),
                                 QStringLiteral("HTTP status 404 Not Found"));
    dlg->session().playAddress(QStringLiteral("http://lists.example/gone.pls"));
    ASSERT_EQ(f.modal.boxes.size(), 1u);
    EXPECT_EQ(f.modal.boxes.front().text, kErrorText);
    EXPECT_EQ(f.modal.boxes.front().caption, QStringLiteral("Error!"));
    EXPECT_EQ(f.modal.boxes.front().informative, QStringLiteral("HTTP status 404 Not Found"));
    // The details hold the address on a line of its own and then repeat the reason shown in the
    // box.
    EXPECT_EQ(f.modal.boxes.front().details,
              QStringLiteral("Address: http://lists.example/gone.pls\nHTTP status 404 Not Found"));
}

TEST(PlaybackWithoutPlayer, RequestsAndStopsWithoutTouchingAPlayer) {
    WindowFixture f;
    // Stands in for the player on a system without one. The tuner must still choose and forget
    // servers as usual.
    NullMediaPlayer none;
    Platform noPlayer{none,          f.downloader,  f.worker, f.serialDevice, f.registry,
                      f.serialPorts, f.shellTray,   f.modal,  f.power,        f.clock,
                      f.inbox,       f.preferences, f.tone,   f.steadyClock,  f.directory,
                      f.network,     f.recorder,    f.files,  f.logos};
    f.downloader.bodies.insert(QStringLiteral("http://x/a.pls"), kNewPlaylist);
    // Declared last so that it is destroyed first, while the platform and the parts it was built
    // from still exist.
    COrvantaDlg dlg(noPlayer);

    dlg.session().playAddress(QStringLiteral("http://x/a.pls"));
    EXPECT_EQ(dlg.tuner().currentServer(), kNewServers.front());
    dlg.session().stopPlaying();
    EXPECT_TRUE(dlg.tuner().currentServer().isEmpty());
    // The fixture's fake player isn't part of this platform, so a call in its log would mean that
    // the window had reached it some other way.
    EXPECT_TRUE(f.player.calls().isEmpty());
}

}  // namespace
