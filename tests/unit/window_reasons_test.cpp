/*
 * Checks that the reason a station could not be played shows up in each place that reports it: the
 * labels, the message box, the server row's tooltip, the history and the media controls. Each
 * table row upsets either the download before the station is played or the player afterwards, and
 * one test compares all the places with the row. Time moves only through the fixture's ticks and
 * steady clock, so a state set on the player counts once a tick has run. The last test checks that
 * stopping clears the reason again.
 */
#include "app/SessionMediaControl.h"
#include "support/CaseName.h"
#include "support/StationHelpers.h"
#include "support/WindowFixture.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QListWidget>

#include <chrono>
#include <functional>

namespace {

// The table below spells this address out again, with "/stream" behind it, as the expected
// connection text; change them together.
const Station kStation{QStringLiteral("Dead FM"), QStringLiteral("http://127.0.0.1:1/dead.pls")};
const QString kServer = QStringLiteral("http://127.0.0.1:1/dead.pls/stream");
const QString kRefused = QStringLiteral("Could not connect to 127.0.0.1 port 1: refused");

// What the user sees after a request went wrong, everywhere the user looks.
struct ReasonCase {
    const char* name;
    // Given as nullptr, this and act become empty functions, which the test skips.
    std::function<void(WindowFixture&)> arrange;  // before the station is played
    std::function<void(WindowFixture&)> act;      // after it was played
    // One or two lines: the text before the line break is expected in the state label, the rest in
    // the now-playing label. Without a break the now-playing label is not checked.
    const char* state;
    const char* connection;
    const char* informative;  // the box's reason; null for no box
    // Null skips the check, whereas an empty string demands that a first row exists and has no
    // tooltip.
    const char* rowTooltip;   // the first server row's tooltip
    bool mediaPlaying;
    const char* history;  // the history's last line; null for none
};

// Each state needs its own tick: the window has to see the player playing before it sees it ready,
// which makes this a lost stream to retry and not a server that never played.
void drop(WindowFixture& f) {
    f.player.state = wmppsPlaying;
    f.runTicks(1);
    f.player.state = wmppsReady;
    f.runTicks(1);
}

// The error is set before the tick, so it is there when the ready state is noticed. The player was
// never seen playing, and the expected result is giving up at once, without a retry.
void refuse(WindowFixture& f) {
    f.player.error = kRefused;
    f.player.state = wmppsReady;
    f.runTicks(1);
}

// The player says it in words and in its own terms.
void refuseInWords(WindowFixture& f) {
    // Set before refuse() runs its tick. The expected labels and history then show only this
    // wording, while the tooltip has it first and the error text after a blank line.
    f.player.reason = QStringLiteral("Connection refused (127.0.0.1:1)");
    refuse(f);
}

// The server takes each connection and sends nothing: three tries, then
// nothing is left.
void stall(WindowFixture& f) {
    f.player.flowing = false;
    f.player.state = wmppsTransitioning;
    // Three silent tries of 10 s with retry pauses of 1 s and 2 s between them, 33 s in all. The
    // tick after each step lets the window act on that moment; one jump of 33 s would give it a
    // single tick.
    for (const int wait : {10'000, 1'000, 10'000, 2'000, 10'000}) {
        f.steadyClock.advance(std::chrono::milliseconds(wait));
        f.runTicks(1);
    }
}

// The box is expected only where the playlist could not be fetched or used; a server that fails
// later gives null there. A failed download or a web page leaves "Stopped", while a playlist
// without a usable server leaves "No server could be played".
const ReasonCase kCases[] = {
    {"OnlyServerDead", nullptr, refuse,
     "No server could be played\nCould not connect to 127.0.0.1 port 1: refused",
     "http://127.0.0.1:1/dead.pls/stream", nullptr,
     "Could not connect to 127.0.0.1 port 1: refused", false,
     "Failed: Could not connect to 127.0.0.1 port 1: refused"},
    {"OnlyServerDeadInWords", nullptr, refuseInWords,
     "No server could be played\nConnection refused (127.0.0.1:1)",
     "http://127.0.0.1:1/dead.pls/stream", nullptr,
     "Connection refused (127.0.0.1:1)\n\nCould not connect to 127.0.0.1 port 1: refused", false,
     "Failed: Connection refused (127.0.0.1:1)"},
    {"OnlyServerStalls", nullptr, stall,
     "No server could be played\nThe server sent no data for 10 s",
     "http://127.0.0.1:1/dead.pls/stream", nullptr, "The server sent no data for 10 s", false,
     "Failed: The server sent no data for 10 s"},
    {"DropRetried", nullptr, drop, "Retry in 1 s (1/3)", "http://127.0.0.1:1/dead.pls/stream",
     nullptr, "", true, nullptr},
    {"PlaylistNamesNothingPlayable",
     [](WindowFixture& f) {
         // The ftp entry cannot be played but still gets a server row, which is why this case
         // expects an empty tooltip and not null.
         f.downloader.bodies[kStation.address] = "[playlist]\nFile1=ftp://127.0.0.1/a\n";
     },
     nullptr, "No server could be played\nThe playlist names no server that can be played.",
     "Not connected", "The playlist names no server that can be played.", "", false,
     "Failed: The playlist names no server that can be played."},
    {"EmptyPlaylist", [](WindowFixture& f) { f.downloader.bodies[kStation.address] = ""; }, nullptr,
     "No server could be played\nThe playlist names no server that can be played.", "Not connected",
     "The playlist names no server that can be played.", nullptr, false,
     "Failed: The playlist names no server that can be played."},
    {"UnreadablePlaylist",
     [](WindowFixture& f) {
         // The length is given because the data contains zero bytes; without it the array would
         // end after the first three.
         f.downloader.bodies[kStation.address] = QByteArray("\x1F\x8B\x08\x00\x00\x00", 6);
     },
     nullptr, "No server could be played\nThe playlist could not be read.", "Not connected",
     "The playlist could not be read.", nullptr, false, "Failed: The playlist could not be read."},
    {"DownloadFailed",
     [](WindowFixture& f) {
         // The body that servePlaylists stored is taken out, so that only the failure is left for
         // this address.
         f.downloader.bodies.remove(kStation.address);
         f.downloader.failures.insert(kStation.address, QStringLiteral("HTTP status 404"));
     },
     nullptr, "Stopped", "Not connected", "HTTP status 404", nullptr, false,
     "Failed: HTTP status 404"},
    {"WebPage",
     [](WindowFixture& f) {
         f.downloader.bodies[kStation.address] = "<!DOCTYPE html>\n<html><body>Radio</body></html>";
     },
     nullptr, "Stopped", "Not connected", "The address is a web page, not a stream or a playlist.",
     nullptr, false, "Failed: The address is a web page, not a stream or a playlist."},
};

class WindowReasonsTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(WindowReasonsTest, TheReasonReachesTheWindowAndTheMediaControls) {
    const ReasonCase& c = GetParam();
    WindowFixture f;
    writeStationsFile({kStation});
    servePlaylists(f.downloader, {kStation});
    // Has to come after servePlaylists, whose body for the station it replaces or removes.
    if (c.arrange) {
        c.arrange(f);
    }
    COrvantaDlg& window = f.init();
    SessionMediaControl control(window.session());
    // Drops any box from starting up, so that the count and boxes[0] below belong to this play.
    f.modal.boxes.clear();
    stationsList(window).SetCurSel(0);
    window.session().playSelectedStation();
    f.runTicks(1);
    if (c.act) {
        c.act(f);
    }

    // The state's second line, the reason, takes the line under it.
    const QString state = QString::fromUtf8(c.state);
    // For "Stopped", which has no line break, section 0 is the whole text.
    EXPECT_EQ(label(window, res::IDC_STATE)->text(), state.section(QLatin1Char('\n'), 0, 0));
    if (state.contains(QLatin1Char('\n'))) {
        EXPECT_EQ(label(window, res::IDC_NOWPLAYING)->text(), state.section(QLatin1Char('\n'), 1));
    }
    EXPECT_EQ(label(window, res::IDC_CONNECTION)->text(), QString::fromUtf8(c.connection));
    if (c.informative == nullptr) {
        EXPECT_TRUE(f.modal.boxes.empty());
    } else {
        // Ends the test on a wrong count, because the lines below read boxes[0].
        ASSERT_EQ(f.modal.boxes.size(), 1u);
        EXPECT_EQ(f.modal.boxes[0].caption, QStringLiteral("Error!"));
        EXPECT_EQ(f.modal.boxes[0].text,
                  QStringLiteral("Error during getting playlist!\nCan file be saved?"));
        EXPECT_EQ(f.modal.boxes[0].informative, QString::fromUtf8(c.informative));
    }
    if (c.rowTooltip != nullptr) {
        QListWidgetItem* row = serversList(window).widget()->item(0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->toolTip(), QString::fromUtf8(c.rowTooltip));
        // Assistive tools read this role, so the reason must be there as well as in the tooltip.
        EXPECT_EQ(row->data(Qt::AccessibleDescriptionRole).toString(), row->toolTip());
    }
    const QList<HistoryEntry>& history = window.session().history().entries();
    if (c.history == nullptr) {
        EXPECT_TRUE(history.isEmpty());
    } else {
        ASSERT_FALSE(history.isEmpty());
        EXPECT_EQ(history.last().title, QString::fromUtf8(c.history));
        // Also holds for the stalled server, whose three tries must not leave three lines.
        EXPECT_EQ(history.size(), 1) << "one line for one give-up";
    }
    const MediaState media = control.mediaState();
    EXPECT_EQ(media.wantedPlaying, c.mediaPlaying);
    if (!c.mediaPlaying) {
        // No track is left, and Play starts the selected station again.
        EXPECT_EQ(media.stationName, QString());
        EXPECT_EQ(media.url, QString());
        // Emptied so that the comparison below sees only what playSelected() requests: the
        // station's address, exactly once.
        f.downloader.requests.clear();
        control.playSelected();
        EXPECT_EQ(f.downloader.requests, QStringList{kStation.address});
    }
}

INSTANTIATE_TEST_SUITE_P(Reasons, WindowReasonsTest, ::testing::ValuesIn(kCases), CaseName{});

// STOP or the next play ends the give-up text.
TEST(WindowReasonsEndTest, StopEndsTheGiveUpText) {
    WindowFixture f;
    writeStationsFile({kStation});
    servePlaylists(f.downloader, {kStation});
    COrvantaDlg& window = f.init();
    stationsList(window).SetCurSel(0);
    window.session().playSelectedStation();
    refuse(f);
    // Shows that the give-up text was there to begin with; otherwise the checks after the stop
    // could pass without it ever having appeared.
    ASSERT_EQ(label(window, res::IDC_STATE)->text(), QStringLiteral("No server could be played"));
    ASSERT_EQ(label(window, res::IDC_NOWPLAYING)->text(), kRefused);
    window.session().stopPlaying();
    // The test moves the player to stopped itself, and the tick lets the window take notice before
    // the labels are read.
    f.player.state = wmppsStopped;
    f.runTicks(1);
    EXPECT_EQ(label(window, res::IDC_STATE)->text(), QStringLiteral("Stopped"));
    EXPECT_NE(label(window, res::IDC_NOWPLAYING)->text(), kRefused) << "the reason went with it";
}

}  // namespace
