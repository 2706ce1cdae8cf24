/*
 * Checks the texts that a player state and a tuner status turn into: the state text, the
 * now-playing text and the first line of the tray tooltip. A second table covers how two tooltip
 * lines are joined by a newline and cut to 127 UTF-16 units. A table row is one gtest case, so a
 * new rule is covered by adding a row. The tables copy the constants above them while the program
 * starts, so those constants must stay defined first.
 */
#include "playback/MediaPlayer.h"
#include "playback/StatusTexts.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Kind = TunerStatus::Kind;

const TunerStatus kIdle = TunerStatus::of(Kind::Idle);
const TunerStatus kTuning = TunerStatus::of(Kind::Tuning);
const TunerStatus kGaveUp = TunerStatus::of(Kind::GaveUp);
// The first three numbers show up in the text in this order: 4 seconds to wait, try 2 of 3, giving
// "Retry in 4 s (2/3)".
const TunerStatus kRetrying = TunerStatus::retrying(4, 2, 3, QStringLiteral("http://s/2"));

struct TextCase {
    const char* name;
    int state;
    TunerStatus status;
    const char* artist;
    const char* title;
    const char* stateText;  // null: the text stays
    const char* nowPlaying;
    const char* tooltip;  // null: the tooltip stays
};

// The status decides when the player state alone is ambiguous: wmppsReady gives "Stopped" with
// kTuning but "No server could be played" with kGaveUp. With an empty artist the now-playing text
// keeps its dash, while the tooltip puts the title straight after the station.
const TextCase kCases[] = {
    {"PlayingWithTitles", wmppsPlaying, kTuning, "Artist", "Title", "Playing", "Artist - Title",
     "Radio One \u2014 Artist - Title"},
    {"PlayingTitleOnly", wmppsPlaying, kTuning, "", "Title", "Playing", " - Title",
     "Radio One \u2014 Title"},
    {"PlayingWithoutTitles", wmppsPlaying, kTuning, "", "", "Playing", "Radio One", "Radio One"},
    {"BufferingKeepsTooltip", wmppsBuffering, kTuning, "", "", "Buffering...", " - ", nullptr},
    {"ConnectingKeepsTooltip", wmppsTransitioning, kTuning, "", "", "Buffering...", " - ", nullptr},
    {"AfterStop", wmppsStopped, kIdle, "", "", "Stopped", " - ", "Stopped"},
    {"FailedServerWhileFailingOver", wmppsReady, kTuning, "", "", "Stopped", " - ", nullptr},
    {"RetryWaits", wmppsStopped, kRetrying, "", "", "Retry in 4 s (2/3)", " - ", nullptr},
    {"RetryWaitsAfterEnd", wmppsMediaEnded, kRetrying, "", "", "Retry in 4 s (2/3)", " - ",
     nullptr},
    {"GaveUp", wmppsReady, kGaveUp, "", "", "No server could be played", " - ", "Stopped"},
    {"PausedKeepsText", wmppsPaused, kTuning, "", "", nullptr, " - ", nullptr},
};

class StatusTextsTest : public ::testing::TestWithParam<TextCase> {};

// Qt compares a null QString equal to an empty one, so a nullptr row accepts either.
QString orNull(const char* text) {
    return text == nullptr ? QString() : QString::fromUtf8(text);
}

TEST_P(StatusTextsTest, StateToTexts) {
    const TextCase& c = GetParam();
    const QString station = QStringLiteral("Radio One");
    const QString artist = QString::fromUtf8(c.artist);
    const QString title = QString::fromUtf8(c.title);
    EXPECT_EQ(stateTextFor(c.state, c.status), orNull(c.stateText));
    EXPECT_EQ(nowPlayingTextFor(c.state == wmppsPlaying, station, artist, title),
              QString::fromUtf8(c.nowPlaying));
    EXPECT_EQ(tooltipFirstLine(c.state, c.status, station, artist, title), orNull(c.tooltip));
}

INSTANTIATE_TEST_SUITE_P(States, StatusTextsTest, ::testing::ValuesIn(kCases), CaseName{});

struct TooltipCase {
    const char* name;
    QString first;
    QString second;
    QString expected;
};

// 126 units leave room for one more: "yz" loses its z, the joining newline takes the last place
// and leaves none for the second line, and an emoji needs two units.
const QString kLong = QString(126, QLatin1Char('x'));

const TooltipCase kTooltipCases[] = {
    {"FirstLineOnly", QStringLiteral("Stopped"), {}, QStringLiteral("Stopped")},
    {"WithSleepLine", QStringLiteral("Radio One"), QStringLiteral("Sleep in 5 min"),
     QStringLiteral("Radio One\nSleep in 5 min")},
    {"CutTo127", kLong + QStringLiteral("yz"), {}, kLong + QStringLiteral("y")},
    {"SecondLineCut", kLong, QStringLiteral("Sleep in 5 min"), kLong + QStringLiteral("\n")},
    // An emoji across the limit is dropped whole, never split.
    {"NoHalfSurrogate", kLong + QStringLiteral("\U0001F3B5"), {}, kLong},
};

class TrayTooltipTest : public ::testing::TestWithParam<TooltipCase> {};

TEST_P(TrayTooltipTest, JoinsAndCuts) {
    const TooltipCase& c = GetParam();
    EXPECT_EQ(trayTooltip(c.first, c.second), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tooltips, TrayTooltipTest, ::testing::ValuesIn(kTooltipCases), CaseName{});

}  // namespace
