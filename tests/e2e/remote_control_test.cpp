/*
 * Sends commands to a running copy of the program through a second start or a command file, then
 * judges the effect by the bytes written to the display. The fixture lays down the station list,
 * and a test adds the settings and starts the copy. It then notes how many bytes the display has
 * received as a mark, gives the command and waits for the wanted output past that mark. The mark
 * has to be taken before the command goes out, or quick output could land ahead of it.
 */
#include "support/E2eHarness.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QFile>

namespace dp = displayProtocol;

namespace {

const QString kMp3Name = QStringLiteral("Loopback MP3");
const QString kOggName = QStringLiteral("Loopback Ogg");

// The real program, run on the offscreen platform with the local station's
// MP3 and Ogg playlists as its two stations and a pseudo-terminal as its
// display, controlled the way a user controls it from outside.
class RemoteControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(station.error(), QString());
        ASSERT_EQ(sandbox.error(), QString());
        mp3Tracks = station.titles(QStringLiteral("MP3_TITLES"));
        oggTracks = station.titles(QStringLiteral("OGG_TITLES"));
        // With no MP3 tracks the loop in the PLAY test would run zero times and check nothing.
        ASSERT_FALSE(mp3Tracks.isEmpty());
        ASSERT_FALSE(oggTracks.isEmpty());
        // MP3 stands first: the tests wait for its tracks after the start and for Ogg tracks only
        // after NEXT, so swapping the two entries breaks them.
        ASSERT_TRUE(sandbox.writeFile(
            QStringLiteral("Stations.settings"),
            E2eSandbox::stationsBytes({{kMp3Name, station.value(QStringLiteral("PLS_MP3"))},
                                       {kOggName, station.value(QStringLiteral("PLS_OGG"))}})));
    }

    // The settings are written before the start so that the new copy can read them. ASSERT macros
    // need a void function, so a failed write is only recorded here and callers check HasFailure()
    // themselves.
    QProcess* startRunningCopy(const QByteArray& settings) {
        EXPECT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"), settings));
        return sandbox.startRunningCopy();
    }

    // Succeeds as soon as one track of the list is shown; a mark of 0 takes in everything since
    // the start.
    bool waitForTrack(qsizetype mark, const QStringList& tracks) {
        return sandbox.waitForDisplay(
            mark,
            [&](const QByteArray& bytes) { return dp::trackShown(bytes, tracks).has_value(); },
            kE2ePlayMs);
    }

    LocalStation& station = LocalStation::shared();
    E2eSandbox sandbox;
    QStringList mp3Tracks;
    QStringList oggTracks;
};

TEST_F(RemoteControlTest, ASecondStartWithPlayPlaysTheSelectedStationOnTheDisplay) {
    QProcess* running = startRunningCopy(E2eSandbox::settingsBytes(0, false, false));
    ASSERT_NE(running, nullptr);
    ASSERT_FALSE(HasFailure());
    // Nothing plays yet: the short stop block, then the clock.
    ASSERT_TRUE(sandbox.waitForDisplay(
        0,
        [](const QByteArray& bytes) { return dp::clockAfterStopBlock(bytes, false).has_value(); },
        kE2eStartMs))
        << dp::readable(sandbox.display().bytes());

    const qsizetype mark = sandbox.display().size();
    const E2eSandbox::Ended forwarded = sandbox.run({QStringLiteral("PLAY")});
    ASSERT_TRUE(forwarded.finished);
    EXPECT_EQ(forwarded.status, 0);
    EXPECT_EQ(forwarded.output, QString());

    // Artist and title reach the display only in the playing state; every
    // track comes round, the one with non-ASCII letters too.
    for (const QString& track : mp3Tracks) {
        SCOPED_TRACE(track.toStdString());
        // Each wait searches from the same mark, so the tracks may come in any order, and one that
        // passed during an earlier wait is found at once. EXPECT lets the loop go on and report
        // each missing track.
        EXPECT_TRUE(sandbox.waitForDisplay(
            mark, [&](const QByteArray& bytes) { return bytes.contains(dp::nowPlaying(track)); },
            kE2ePlayMs))
            << dp::readable(sandbox.display().bytesFrom(mark));
    }

    // The last title of 20 or more characters wins: lengths 12, 24 and 21 would pick the third.
    QString longTitle;
    for (const QString& track : mp3Tracks) {
        if (dp::titleOf(track).size() >= 20) {
            longTitle = dp::titleOf(track);
        }
    }
    ASSERT_FALSE(longTitle.isEmpty()) << "the station has no long title";
    // The first long title of a run scrolls from its start, one column at a time.
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7};
    // This must be an ASSERT: with fewer than eight positions, begin() + expected.size() below
    // would run past the end of the vector.
    ASSERT_TRUE(sandbox.waitForDisplay(
        mark,
        [&](const QByteArray& bytes) {
            return dp::scrollPositions(bytes, longTitle).size() >= expected.size();
        },
        kE2ePlayMs));
    // More steps may have arrived since the wait, so only the first eight are compared.
    const std::vector<int> positions =
        dp::scrollPositions(sandbox.display().bytesFrom(mark), longTitle);
    EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + expected.size()), expected);
    EXPECT_EQ(running->state(), QProcess::Running);
}

TEST_F(RemoteControlTest, ACommandFileWithNextIsTakenAndPlaysTheNextStation) {
    // Unlike in the PLAY test the second argument is true, and the station plays without a
    // command.
    ASSERT_NE(startRunningCopy(E2eSandbox::settingsBytes(0, true, false)), nullptr);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitForTrack(0, mp3Tracks)) << dp::readable(sandbox.display().bytes());

    const qsizetype mark = sandbox.display().size();
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("command"), "NEXT\r\n"));
    // The file's disappearance is the sign that the program took it; the Ogg track then shows that
    // the word was acted on.
    EXPECT_TRUE(sandbox.waitFor(
        [&] { return !QFile::exists(sandbox.workPath(QStringLiteral("command"))); }, kE2eStartMs));
    ASSERT_TRUE(waitForTrack(mark, oggTracks)) << dp::readable(sandbox.display().bytesFrom(mark));
}

TEST_F(RemoteControlTest, ASecondStartWithStopShowsRadioStoppedAndThenTheClock) {
    ASSERT_NE(startRunningCopy(E2eSandbox::settingsBytes(0, true, true)), nullptr);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitForTrack(0, mp3Tracks)) << dp::readable(sandbox.display().bytes());

    const qsizetype mark = sandbox.display().size();
    // The clock may turn over while STOP is on its way, so the shown text is checked against the
    // span from here to the moment of the check, not against a single time.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const E2eSandbox::Ended forwarded = sandbox.run({QStringLiteral("STOP")});
    ASSERT_TRUE(forwarded.finished);
    EXPECT_EQ(forwarded.status, 0);

    std::optional<QString> clock;
    ASSERT_TRUE(sandbox.waitForDisplay(
        mark,
        [&](const QByteArray& bytes) {
            // The last try leaves its result in clock, so it holds a value once the wait has
            // succeeded. The true asks for the other form of the stop block than the short one in
            // the PLAY test.
            clock = dp::clockAfterStopBlock(bytes, true);
            return clock.has_value();
        },
        kE2eStartMs))
        << dp::readable(sandbox.display().bytesFrom(mark));
    EXPECT_TRUE(dp::clockTexts(before, QDateTime::currentSecsSinceEpoch()).contains(*clock))
        << clock->toStdString();
}

}  // namespace
