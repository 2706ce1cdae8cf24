/*
 * Drives the program against streams that fail, and against a stream address given in place of a
 * playlist, and reads the results from the captured display output. The tests share one pattern:
 * note the display's size, trigger something, then wait for matching bytes after that mark. In the
 * two failure cases the stop block and the clock have to appear first, and a NEXT command then
 * proves that the program still obeys. The address test also asks the stream server how many
 * listeners it has.
 */
#include "support/DesktopSession.h"
#include "support/E2eHarness.h"
#include "support/QtPrinters.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdio>

namespace dp = displayProtocol;

namespace {

// The mark is a display size noted earlier, so older output cannot satisfy the wait; 0 takes in
// the output from its beginning. Callers assert the result, because what follows assumes that the
// player has stopped.
bool waitForStopBlockAndClock(E2eSandbox& sandbox, qsizetype mark) {
    return sandbox.waitForDisplay(
        mark,
        [](const QByteArray& bytes) { return dp::clockAfterStopBlock(bytes, true).has_value(); },
        kE2ePlayMs);
}

// A program that still runs carries out a command file: the next station plays.
void expectNextStationPlays(E2eSandbox& sandbox, const QStringList& tracks) {
    // Noted before the command file is written: a title that arrived between the write and a later
    // mark would be missed.
    const qsizetype mark = sandbox.display().size();
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("command"), "NEXT\r\n"));
    EXPECT_TRUE(sandbox.waitForDisplay(
        mark, [&](const QByteArray& bytes) { return dp::trackShown(bytes, tracks).has_value(); },
        kE2ePlayMs))
        << dp::readable(sandbox.display().bytesFrom(mark));
}

// How many listeners the stream server counts on mount, or -1 when it cannot tell.
int listenersOn(DesktopSession& desktop, const LocalStation& station, const QString& mount) {
    const QString status =
        desktop.run(QStringLiteral("curl"),
                    {QStringLiteral("-sf"), QStringLiteral("--max-time"), QStringLiteral("5"),
                     QStringLiteral("http://127.0.0.1:%1/status-json.xsl")
                         .arg(station.value(QStringLiteral("ICECAST_PORT")))});
    // If curl fails or the text is not JSON, these lookups yield an undefined value instead of an
    // error, and the function ends at -1.
    const QJsonValue sources = QJsonDocument::fromJson(status.toUtf8())
                                   .object()[QStringLiteral("icestats")]
                                   .toObject()[QStringLiteral("source")];
    // The status holds a plain object for one source and an array for several, so a lone object is
    // wrapped to let one loop serve both. An undefined value is wrapped too; it reads as an empty
    // object, whose empty address does not end with the mount.
    const QJsonArray list = sources.isArray() ? sources.toArray() : QJsonArray{sources};
    for (const QJsonValue& source : list) {
        const QJsonObject object = source.toObject();
        if (object[QStringLiteral("listenurl")].toString().endsWith(mount)) {
            // The default of -1 keeps a missing count apart from a real count of 0.
            return object[QStringLiteral("listeners")].toInt(-1);
        }
    }
    return -1;
}

// The parameter is the name of a station value that holds the playlist address, not the address
// itself.
class BrokenStreamTest : public ::testing::TestWithParam<const char*> {};

// The playlist is fetched, but its stream cannot be played: the player ends
// in its failed state, the display goes back to the stop text and the clock.
TEST_P(BrokenStreamTest, ThePlayerFailsToTheStopBlockAndTheClockAndTheProgramGoesOn) {
    LocalStation& station = LocalStation::shared();
    ASSERT_EQ(station.error(), QString());
    E2eSandbox sandbox;
    ASSERT_EQ(sandbox.error(), QString());
    const QStringList mp3Tracks = station.titles(QStringLiteral("MP3_TITLES"));

    // The broken playlist stands first and a working one second, so the NEXT at the end has a
    // station that can play.
    QProcess* process = sandbox.startRunningCopy(
        {{QStringLiteral("Broken"), station.value(QString::fromLatin1(GetParam()))},
         {QStringLiteral("Loopback MP3"), station.value(QStringLiteral("PLS_MP3"))}},
        E2eSandbox::settingsBytes(0, true, true));
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(waitForStopBlockAndClock(sandbox, 0)) << dp::readable(sandbox.display().bytes());
    // No title may have appeared yet. Otherwise the program would have moved on by itself, and the
    // NEXT check below would prove little.
    EXPECT_FALSE(dp::trackShown(sandbox.display().bytes(), mp3Tracks).has_value());
    EXPECT_EQ(process->state(), QProcess::Running);
    expectNextStationPlays(sandbox, mp3Tracks);
}

// Two ways to fail run through the same test body, one playlist address for each.
INSTANTIATE_TEST_SUITE_P(Playlists, BrokenStreamTest, ::testing::Values("PLS_DEAD", "PLS_MISSING"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Cuts the four characters of "PLS_", so the cases are named DEAD and
                             // MISSING.
                             return std::string(info.param).substr(4);
                         });

// A stream's own address typed into the address box: the answer tells it is
// a stream, so it is listed as the one server and plays, with no error box.
TEST(StreamAddressTest, TypedIntoTheAddressBoxItPlaysAsItsOwnServer) {
    LocalStation& station = LocalStation::shared();
    ASSERT_EQ(station.error(), QString());
    DesktopSession desktop;
    ASSERT_EQ(desktop.error(), QString());
    E2eSandbox sandbox(&desktop);
    ASSERT_EQ(sandbox.error(), QString());
    QProcess* process = sandbox.startRunningCopy({}, E2eSandbox::settingsBytes(0, false, false));
    ASSERT_NE(process, nullptr);
    const QString window = sandbox.findMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "no main window";
    // Either lookup can come back empty, so both are checked before the clicks below dereference
    // them.
    const std::optional<QPoint> address = sandbox.controlCentre(window, res::IDC_ADDRESS);
    const std::optional<QPoint> play = sandbox.controlCentre(window, res::IDC_PLAY);
    ASSERT_TRUE(address && play);

    const QString stream = station.value(QStringLiteral("STREAM_MP3"));
    // The listener count below looks for this fixed mount, so the address typed here has to end
    // with it.
    ASSERT_TRUE(stream.endsWith(QStringLiteral("/demo.mp3")));
    // xdotool types into whatever has the focus, so the window is focused and the address box
    // clicked before the text is sent, with 20 ms between keys.
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
    desktop.click(*address);
    desktop.run(QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), stream});
    // Taken after the typing and before the click, so the title waited for has to follow the
    // click.
    const qsizetype mark = sandbox.display().size();
    QElapsedTimer clicked;
    clicked.start();
    desktop.click(*play);

    EXPECT_TRUE(sandbox.waitForDisplay(
        mark,
        [&](const QByteArray& bytes) {
            return dp::trackShown(bytes, station.titles(QStringLiteral("MP3_TITLES"))).has_value();
        },
        kE2ePlayMs))
        << dp::readable(sandbox.display().bytesFrom(mark));
    std::printf("stream address: first title shown %lld ms after the click\n",
                static_cast<long long>(clicked.elapsed()));
    EXPECT_TRUE(desktop.windowsNamed(QStringLiteral("^Error!$")).isEmpty());
    // The download stopped as soon as it saw a stream: the player is the one listener.
    EXPECT_TRUE(sandbox.waitFor(
        [&] { return listenersOn(desktop, station, QStringLiteral("/demo.mp3")) == 1; },
        kE2eStartMs));
    EXPECT_EQ(process->state(), QProcess::Running);
    EXPECT_TRUE(desktop.isViewable(window));
}

// The stream server goes away while a station plays. This test breaks its
// station, so it brings up one of its own.
TEST(StreamServerTest, KilledMidPlayItLeavesTheStopBlockAndTheClockAndTheProgramGoesOn) {
    LocalStation station;
    ASSERT_EQ(station.error(), QString());
    E2eSandbox sandbox;
    ASSERT_EQ(sandbox.error(), QString());
    QProcess* process = sandbox.startRunningCopy(
        {{QStringLiteral("Loopback MP3"), station.value(QStringLiteral("PLS_MP3"))},
         {QStringLiteral("Loopback Ogg"), station.value(QStringLiteral("PLS_OGG"))}},
        E2eSandbox::settingsBytes(0, true, true));
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(sandbox.waitForDisplay(
        0,
        [&](const QByteArray& bytes) {
            return dp::trackShown(bytes, station.titles(QStringLiteral("MP3_TITLES"))).has_value();
        },
        kE2ePlayMs))
        << dp::readable(sandbox.display().bytes());

    // Output from the start of the program lies before this mark, so a stop block shown then
    // cannot pass for the one that the kill should cause.
    const qsizetype mark = sandbox.display().size();
    const pid_t source = station.value(QStringLiteral("EZSTREAM_MP3_PID")).toInt();
    // A missing or unreadable value converts to 0, and kill with 0 would signal the test's own
    // process group.
    ASSERT_GT(source, 0);
    ASSERT_EQ(::kill(source, SIGKILL), 0);
    ASSERT_TRUE(waitForStopBlockAndClock(sandbox, mark))
        << dp::readable(sandbox.display().bytesFrom(mark));
    EXPECT_EQ(process->state(), QProcess::Running);
    // The killed process fed the MP3 stream, so the check moves on to the Ogg station and its own
    // list of titles.
    expectNextStationPlays(sandbox, station.titles(QStringLiteral("OGG_TITLES")));
}

}  // namespace
