/*
 * Checks how the choice between this computer and a Snapcast server is read, decided and carried
 * out. Table tests cover the parsing of sample formats and output words. OutputPolicy is driven
 * alone with made-up times, since it takes the time as an argument and answers with a step.
 * OutputRouter runs over fake outputs, a fake clock and a real preferences file: its constructor
 * applies the saved choice, tick() lets it notice losses and due retries, and the tests compare
 * the targets it used and the signals it sent.
 */
#include "session/OutputRouter.h"

#include "config/Preferences.h"
#include "fakes/FakeAudioOutputs.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/CaseName.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Status = AudioOutputs::Status;
using Action = OutputPolicy::Action;

struct FormatCase {
    const char* name;
    const char* text;
    std::optional<SampleFormat> expected;
};

class SampleFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(SampleFormatTest, ReadsRateBitsAndChannels) {
    EXPECT_EQ(parseSampleFormat(QString::fromLatin1(GetParam().text)), GetParam().expected);
}

// Blanks around a part are ignored, so " 44100 : 32 : 1 " gives {44100, 32, 1}. The last five
// texts each break one part and give nullopt: 24 bits, a missing channel count, a rate of 384000,
// nine channels, and a rate that is not a number.
INSTANTIATE_TEST_SUITE_P(
    Output, SampleFormatTest,
    testing::Values(FormatCase{"Default", "48000:16:2", SampleFormat{48000, 16, 2}},
                    FormatCase{"Spaced", " 44100 : 32 : 1 ", SampleFormat{44100, 32, 1}},
                    FormatCase{"TwentyFourBits", "48000:24:2", std::nullopt},
                    FormatCase{"NoChannels", "48000:16", std::nullopt},
                    FormatCase{"RateTooHigh", "384000:16:2", std::nullopt},
                    FormatCase{"NineChannels", "48000:16:9", std::nullopt},
                    FormatCase{"Words", "fast:16:2", std::nullopt}),
    CaseName());

// Reading ignores case and outer blanks. An unknown word gives nullopt rather than Local, so a
// caller can tell a bad word from a real choice.
TEST(OutputKindTest, WordsRoundTripAndUnknownIsNone) {
    for (const OutputKind kind : {OutputKind::Local, OutputKind::Snapcast}) {
        EXPECT_EQ(outputKindFromWord(outputKindWord(kind)), kind);
    }
    EXPECT_EQ(outputKindFromWord(QStringLiteral(" SNAPCAST ")), OutputKind::Snapcast);
    EXPECT_EQ(outputKindFromWord(QStringLiteral("upnp")), std::nullopt);
}

// One evening with the Snapcast server, row by row: the clock moves first,
// then the player reports a status (or the user chooses), and the policy
// answers with one step.
struct Row {
    std::chrono::milliseconds advance;
    std::optional<OutputKind> choose;  // else the status below is seen
    // Not passed to the policy in a row where choose is set.
    Status status;
    OutputPolicy::Step expected;
    bool standingIn;
};

const OutputPolicy::Step kNothing{};
const OutputPolicy::Step kTry{Action::TryChosen, false};
const OutputPolicy::Step kLocal{Action::UseLocal, false};
// The flag asks for the fallback to be announced. It is set for the first loss after a choice or
// after remote playing, and clear when a retry merely fails again.
const OutputPolicy::Step kLocalSaid{Action::UseLocal, true};

const std::vector<Row> kEvening = {
    {0ms, OutputKind::Snapcast, Status::Local, kTry, false},
    {0ms, {}, Status::Connecting, kNothing, false},
    // The server is down: this computer stands in, and says so.
    {0ms, {}, Status::Lost, kLocalSaid, true},
    {0ms, {}, Status::Local, kNothing, true},
    {29'999ms, {}, Status::Local, kNothing, true},
    {1ms, {}, Status::Local, kTry, false},
    // Still down: back here without a word, and again in 30 s.
    {0ms, {}, Status::Lost, kLocal, true},
    {29'999ms, {}, Status::Local, kNothing, true},
    {1ms, {}, Status::Local, kTry, false},
    {0ms, {}, Status::Remote, kNothing, false},
    {10min, {}, Status::Remote, kNothing, false},
    // A drop after it played again is said again.
    {0ms, {}, Status::Lost, kLocalSaid, true},
    // Choosing this computer ends the retries.
    {5s, OutputKind::Local, Status::Local, kLocal, false},
    {1h, {}, Status::Local, kNothing, false},
    {0ms, {}, Status::Lost, kNothing, false},
    // Choosing Snapcast again tries at once, and a loss is said once more.
    {0ms, OutputKind::Snapcast, Status::Local, kTry, false},
    {0ms, {}, Status::Lost, kLocalSaid, true},
};

TEST(OutputPolicyTest, FallsBackOnceAndRetriesEveryThirtySeconds) {
    OutputPolicy policy;
    // Rows carry only differences, so the start is arbitrary. The first loss falls at 1,000,000
    // ms; the retry is not yet due at 1,029,999 and is due at 1,030,000.
    std::chrono::milliseconds now{1'000'000};
    for (std::size_t i = 0; i < kEvening.size(); ++i) {
        const Row& row = kEvening[i];
        now += row.advance;
        const OutputPolicy::Step step =
            row.choose ? policy.choose(*row.choose, now) : policy.seen(row.status, now);
        EXPECT_EQ(step.action, row.expected.action) << "row " << i;
        EXPECT_EQ(step.announce, row.expected.announce) << "row " << i;
        EXPECT_EQ(policy.standingIn(), row.standingIn) << "row " << i;
    }
}

class OutputRouterTest : public testing::Test {
protected:
    // The file is closed, and so flushed, when this returns, before Preferences reads the path.
    QString writeConf(const QByteArray& text) {
        const QString path = dir.filePath(QStringLiteral("orvanta.conf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        return path;
    }

    QTemporaryDir dir;
    FakeMonotonicClock clock;
    FakeAudioOutputs outputs;
};

TEST_F(OutputRouterTest, FollowsTheFileAndNamesTheServerWhileItPlays) {
    Preferences preferences(writeConf("[Output]\nKind=snapcast\nSnapcastHost=10.0.0.7\n"
                                      "SnapcastPort=4999\nSnapcastFormat=44100:16:1\n"),
                            QString());
    OutputRouter router(&outputs, preferences, clock);
    // No tick() has run yet: the constructor alone must have applied the saved output.
    ASSERT_EQ(outputs.used.size(), 1u);
    EXPECT_EQ(
        outputs.used[0],
        (OutputTarget{OutputKind::Snapcast, QStringLiteral("10.0.0.7"), 4999, {44100, 16, 1}}));
    EXPECT_EQ(router.shownOutput(), QStringLiteral("Snapcast (10.0.0.7)"));

    QSignalSpy shown(&router, &OutputRouter::shownOutputChanged);
    router.choose(OutputKind::Local);
    // A choice made while running is also stored in the preferences, not just sent to the outputs.
    EXPECT_EQ(preferences.values().outputKind, QStringLiteral("local"));
    ASSERT_EQ(outputs.used.size(), 2u);
    EXPECT_EQ(outputs.used[1].kind, OutputKind::Local);
    EXPECT_EQ(router.shownOutput(), QString());
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(OutputRouterTest, AnUnreachableServerIsSaidOnceAndTriedEveryThirtySeconds) {
    outputs.reachable = false;
    Preferences preferences(writeConf("[Output]\nKind=snapcast\n"), QString());
    OutputRouter router(&outputs, preferences, clock);
    // The spy can be attached only after construction. It still catches the fallback because that
    // is reported from tick().
    QSignalSpy fellBack(&router, &OutputRouter::fellBack);
    router.tick();
    ASSERT_EQ(fellBack.count(), 1);
    EXPECT_EQ(
        fellBack.at(0).at(0).toString(),
        QStringLiteral(
            "The Snapcast server at 127.0.0.1:4953 cannot be reached; playing on this computer."));
    ASSERT_EQ(outputs.used.size(), 2u);
    EXPECT_EQ(outputs.used.back().kind, OutputKind::Local);

    // Each round adds two targets, the attempt and the fallback, so the count goes from 2 to 4, 6
    // and 8. At 29 s nothing may have been tried; one more second makes the retry due.
    for (int retry = 0; retry < 3; ++retry) {
        clock.advance(29s);
        router.tick();
        EXPECT_EQ(outputs.used.size(), 2u + 2 * retry);
        clock.advance(1s);
        router.tick();  // tried, and lost again
        router.tick();  // back here
        EXPECT_EQ(outputs.used.size(), 4u + 2 * retry);
        EXPECT_EQ(outputs.used[outputs.used.size() - 2].kind, OutputKind::Snapcast);
        EXPECT_EQ(outputs.used.back().kind, OutputKind::Local);
    }
    EXPECT_EQ(fellBack.count(), 1);
    EXPECT_EQ(router.shownOutput(), QString());

    outputs.reachable = true;
    // The clock stood still between the last attempt and its fallback, so another full 30 s is
    // needed before the next attempt.
    clock.advance(30s);
    router.tick();
    EXPECT_EQ(outputs.used.back().kind, OutputKind::Snapcast);
    EXPECT_EQ(router.shownOutput(), QStringLiteral("Snapcast (127.0.0.1)"));
}

TEST_F(OutputRouterTest, APlayerWithoutOutputsStaysHere) {
    Preferences preferences(writeConf("[Output]\nKind=snapcast\n"), QString());
    // The constructor and tick() must both accept null outputs; chosen() then reports Local
    // although the file says snapcast.
    OutputRouter router(nullptr, preferences, clock);
    router.tick();
    EXPECT_EQ(router.chosen(), OutputKind::Local);
    EXPECT_EQ(router.shownOutput(), QString());
}

}  // namespace
