#include "support/E2eHarness.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

// Plays of many minutes on the local station with its short tracks: the
// program keeps playing across title changes and playlist reloads. They run
// among the release checks, not in the everyday test command.

namespace {

namespace dp = displayProtocol;

constexpr int kTitleChanges = 100;
constexpr int kHlsPlayMs = 10 * 60 * 1000;
// Segments are 2 s long; a player that fetches none for this long has stalled.
constexpr int kSegmentGapMs = 15000;

// The tracks shown on the display, in order, repeats in a row merged.
QStringList tracksShown(const QByteArray& bytes, const QStringList& tracks) {
    std::vector<std::pair<qsizetype, QString>> found;
    for (const QString& track : tracks) {
        const QByteArray lines = dp::nowPlaying(track);
        for (qsizetype at = bytes.indexOf(lines); at >= 0; at = bytes.indexOf(lines, at + 1)) {
            found.emplace_back(at, track);
        }
    }
    std::sort(found.begin(), found.end());
    QStringList shown;
    for (const auto& [at, track] : found) {
        if (shown.isEmpty() || shown.back() != track) {
            shown << track;
        }
    }
    return shown;
}

// Whether a stop block follows the first of tracks shown; the start may
// write one before anything plays.
bool stopsAfterPlaying(const QByteArray& bytes, const QStringList& tracks) {
    qsizetype first = -1;
    for (const QString& track : tracks) {
        const qsizetype at = bytes.indexOf(dp::nowPlaying(track));
        if (at >= 0 && (first < 0 || at < first)) {
            first = at;
        }
    }
    return first >= 0 && (bytes.indexOf(dp::stopBlock(true), first) >= 0 ||
                          bytes.indexOf(dp::stopBlock(false), first) >= 0);
}

// The HLS segments the playlist server has handed out so far.
QSet<QString> segmentsServed(const QString& log) {
    static const QRegularExpression get(QStringLiteral("GET /hls/(segment\\d+\\.ts)"));
    QFile file(log);
    QSet<QString> segments;
    if (!file.open(QIODevice::ReadOnly)) {
        return segments;
    }
    const QString text = QString::fromUtf8(file.readAll());
    for (auto it = get.globalMatch(text); it.hasNext();) {
        segments.insert(it.next().captured(1));
    }
    return segments;
}

// The lines of a stream without titles: the station's name where the title goes.
QByteArray stationLines(const QString& name) {
    return "\r\n" + dp::centred(QString()) + "\r\n" + dp::centred(name);
}

}  // namespace

// A chained Ogg stream starts a new logical stream at every title. Played
// through a hundred of them, every title reaches the display in the order the
// station sends them, and the display never shows a stop.
TEST(LongPlayTest, ChainedOggPlaysThroughAHundredTitleChanges) {
    LocalStation station(LocalStation::Tracks::Short);
    ASSERT_EQ(station.error(), QString());
    E2eSandbox sandbox;
    ASSERT_EQ(sandbox.error(), QString());
    const QStringList tracks = station.titles(QStringLiteral("OGG_TITLES"));
    ASSERT_EQ(tracks.size(), 3);
    QProcess* process = sandbox.startRunningCopy(
        {{QStringLiteral("Station"), station.value(QStringLiteral("PLS_OGG"))}},
        E2eSandbox::settingsBytes(0, true, true));
    ASSERT_NE(process, nullptr);

    const int trackMs = station.value(QStringLiteral("TRACK_SECONDS")).toInt() * 1000;
    const bool enough = sandbox.waitForDisplay(
        0,
        [&](const QByteArray& bytes) {
            return tracksShown(bytes, tracks).size() > kTitleChanges ||
                   stopsAfterPlaying(bytes, tracks);
        },
        kE2eStartMs + 3 * kTitleChanges * trackMs);
    const QByteArray bytes = sandbox.display().bytes();
    const QStringList shown = tracksShown(bytes, tracks);
    EXPECT_TRUE(enough) << shown.size() - 1 << " title changes seen";
    EXPECT_FALSE(stopsAfterPlaying(bytes, tracks)) << dp::readable(bytes.right(400));
    EXPECT_GT(shown.size(), kTitleChanges);
    for (qsizetype i = 1; i < shown.size(); ++i) {
        const qsizetype expected = (tracks.indexOf(shown.at(i - 1)) + 1) % tracks.size();
        ASSERT_EQ(shown.at(i), tracks.at(expected)) << "after change " << i;
    }
    EXPECT_EQ(process->state(), QProcess::Running);
}

// A live HLS stream played for ten minutes: the program fetches the renewed
// playlist and new segments throughout, never waits long for one, and the
// display never shows a stop.
TEST(LongPlayTest, HlsPlaysTenMinutesWithoutAStall) {
    LocalStation station(LocalStation::Tracks::Short);
    ASSERT_EQ(station.error(), QString());
    E2eSandbox sandbox;
    ASSERT_EQ(sandbox.error(), QString());
    const QString log =
        station.value(QStringLiteral("STATION_DIR")) + QStringLiteral("/logs/playlist-server.log");
    QProcess* process = sandbox.startRunningCopy(
        {{QStringLiteral("Station"), station.value(QStringLiteral("HLS_STREAM"))}},
        E2eSandbox::settingsBytes(0, true, true));
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(E2eSandbox::waitFor([&] { return !segmentsServed(log).isEmpty(); }, kE2ePlayMs))
        << "no segment was fetched";

    // The stream sends no titles, so once it plays the display shows the
    // station's name, after the stop block that entering buffering wrote at
    // the start; a stop block after the name is a stop.
    const QByteArray nameLines = stationLines(QStringLiteral("Station"));
    std::optional<qsizetype> mark;
    QElapsedTimer sinceNewSegment;
    sinceNewSegment.start();
    qint64 longestGapMs = 0;
    qsizetype served = segmentsServed(log).size();
    const qsizetype first = served;
    const QDeadlineTimer deadline(kHlsPlayMs);
    while (!deadline.hasExpired() && process->state() == QProcess::Running &&
           longestGapMs <= kSegmentGapMs) {
        E2eSandbox::waitFor([] { return false; }, 1000);
        const qsizetype now = segmentsServed(log).size();
        if (now != served) {
            served = now;
            sinceNewSegment.restart();
        }
        longestGapMs = std::max(longestGapMs, sinceNewSegment.elapsed());
        if (const qsizetype at = sandbox.display().bytes().indexOf(nameLines); !mark && at >= 0) {
            mark = at + nameLines.size();
        }
    }
    EXPECT_LE(longestGapMs, kSegmentGapMs) << "after " << served - first << " new segments";
    // Two-second segments over ten minutes, with room for a slow machine.
    EXPECT_GE(served - first, kHlsPlayMs / 2000 / 2);
    EXPECT_EQ(process->state(), QProcess::Running);
    ASSERT_TRUE(mark) << "the station's name never showed: "
                      << dp::readable(sandbox.display().bytes().right(400));
    const QByteArray bytes = sandbox.display().bytes().mid(*mark);
    EXPECT_FALSE(bytes.contains(dp::stopBlock(true)) || bytes.contains(dp::stopBlock(false)))
        << dp::readable(bytes.right(400));
}
