/*
 * Drives the clock radio through sleep timers and alarms in simulated time. A fixture joins a
 * ClockRadio to a fake player, tone and clocks and to a real preferences file; a test starts it,
 * advances the clocks tick by tick and compares the player's volume, the recorded calls and the
 * stored settings. A recurring rule is that fades and alarm volumes change only the player, while
 * the user's stored volume stays as it was. The wall clock and the monotonic clock can be moved
 * apart to stand for a suspend.
 */
#include "config/Preferences.h"
#include "fakes/FakeMediaPlayer.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeTimeSource.h"
#include "fakes/FakeTonePlayer.h"
#include "session/ClockRadio.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QString kStation = QStringLiteral("http://127.0.0.1:1/alarm.pls");

// Keeps the calls in order as text, so that a test can compare a whole sequence at once. Changes
// of the sleep timer are only counted, which keeps them out of those sequences.
struct RecordingEvents : ClockRadioEvents {
    void stopByClock() override { calls.append(QStringLiteral("stop")); }
    void playForAlarm(const QString& address) override {
        calls.append(QStringLiteral("play ") + address);
    }
    void alarmToneChanged() override { calls.append(QStringLiteral("tone")); }
    void sleepTimerChanged() override { ++sleepChanges; }
    QStringList calls;
    int sleepChanges = 0;
};

// The clock radio over fakes, in Berlin's time zone, on a preferences file of
// its own. Both clocks move together unless a test says otherwise.
struct Radio {
    // Sets the user's volume to 60 and the wall clock to 06:58, two minutes before the alarm that
    // setAlarm makes. The ClockRadio is not made yet, so a test can still write settings that it
    // finds on starting.
    Radio() {
        preferences.setVolume(60);
        wall.time = QDateTime(QDate(2026, 12, 14), QTime(6, 58), zone).toSecsSinceEpoch();
    }
    ClockRadio& start() {
        radio = std::make_unique<ClockRadio>(player, tone, preferences, steady, wall, events, zone);
        radio->start();
        return *radio;
    }
    // Advances both clocks a second at a time, ticking every second.
    void seconds(int n) {
        // The clocks move before the tick, so after seconds(n) the radio has seen the n-th second
        // itself. Needs start() first, as radio is null until then.
        for (int i = 0; i < n; ++i) {
            steady.advance(1s);
            ++wall.time;
            radio->tick(player.state);
        }
    }
    // Opens the file through a second Preferences, so the answer comes from what was stored and
    // not from the object the radio uses.
    int storedVolume() const { return Preferences(preferences.filePath(), QString()).volume(); }
    void setAlarm(int volume, const QString& station = kStation, QList<int> days = {}) {
        AlarmSettings alarm;
        alarm.enabled = true;
        alarm.time = QTime(7, 0);
        alarm.days = std::move(days);
        alarm.station = station;
        alarm.volume = volume;
        preferences.setAlarm(alarm);
    }
    // Seconds from the fake wall clock's time to 07:00.
    int secondsToSeven() const {
        return int(QDateTime(QDate(2026, 12, 14), QTime(7, 0), zone).toSecsSinceEpoch() -
                   wall.time);
    }

    QTimeZone zone{"Europe/Berlin"};
    // Declared before preferences, whose path lies in it, and so removed after that object is
    // gone.
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("orvanta.conf")), dir.path()};
    FakeMediaPlayer player;
    FakeTonePlayer tone;
    FakeMonotonicClock steady;
    FakeTimeSource wall;
    RecordingEvents events;
    // Last, so that it is destroyed first: the ClockRadio is handed the player, clocks,
    // preferences and events above it.
    std::unique_ptr<ClockRadio> radio;
};

TEST(ClockRadioSleep, FadesOverThirtySecondsThenStopsAndSetsTheVolumeBack) {
    Radio r;
    ClockRadio& radio = r.start();
    radio.startSleep(2);
    EXPECT_EQ(radio.sleepMinutesLeft(), 2);
    EXPECT_EQ(r.preferences.sleepMinutes(), 2);
    r.seconds(61);
    // 59 s are left of the 120, and a begun minute counts as a whole one.
    EXPECT_EQ(radio.sleepMinutesLeft(), 1);
    r.seconds(59);  // the fade starts now, at 120 s
    struct Step {
        int second;  // into the fade
        int volume;
    };
    // Linear on the slider's scale from 60 to 0.
    const Step fade[] = {{0, 60}, {1, 58}, {10, 40}, {15, 30}, {20, 20}, {29, 2}};
    int at = 0;
    // The steps are counted from the start of the fade, so each round advances by the difference
    // from the one before. The fall is 2 per second: after 10 s it is 60 - 20 = 40.
    for (const Step& step : fade) {
        r.seconds(step.second - at);
        at = step.second;
        EXPECT_EQ(r.player.volume, step.volume) << step.second << " s into the fade";
        EXPECT_TRUE(radio.fading());
        EXPECT_EQ(r.events.calls, QStringList());
    }
    r.seconds(30 - at);
    EXPECT_EQ(r.events.calls, QStringList{QStringLiteral("stop")});
    EXPECT_FALSE(radio.sleepActive());
    EXPECT_EQ(radio.sleepMinutesLeft(), 0);
    // The fade ended at 0, but the volume is put back so that the next play is not silent.
    EXPECT_EQ(r.player.volume, 60);
    EXPECT_EQ(radio.volume().output(), 60);
    EXPECT_EQ(r.storedVolume(), 60);
}

struct InterruptCase {
    const char* name;
    std::function<void(Radio&)> act;
    int volume;  // the player's afterwards
    int stored;  // Audio/Volume afterwards
};

class ClockRadioFadeInterrupted : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(ClockRadioFadeInterrupted, EndsTheTimerWithoutStoringTheFade) {
    const InterruptCase& c = GetParam();
    Radio r;
    ClockRadio& radio = r.start();
    radio.startSleep(1);
    // One minute of countdown and 10 s of fade, which takes the volume from 60 to 40.
    r.seconds(60 + 10);
    ASSERT_TRUE(radio.fading());
    ASSERT_EQ(r.player.volume, 40);
    c.act(r);
    EXPECT_FALSE(radio.sleepActive());
    // Longer than the 20 s the fade had left, so a timer still running would have called stop by
    // now.
    r.seconds(60);
    EXPECT_EQ(r.events.calls, QStringList());
    EXPECT_EQ(r.player.volume, c.volume);
    EXPECT_EQ(r.storedVolume(), c.stored);
}

// The volume key steps from 60, the volume before the fade, and gives 65; a step from the faded 40
// would end at 45.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockRadioFadeInterrupted,
    ::testing::Values(
        InterruptCase{"VolumeMoved", [](Radio& r) { r.radio->volume().setVolume(35); }, 35, 35},
        InterruptCase{"StopOrPlay", [](Radio& r) { r.radio->userActed(); }, 60, 60},
        InterruptCase{"Cancelled", [](Radio& r) { r.radio->cancelSleep(); }, 60, 60},
        InterruptCase{"VolumeKey", [](Radio& r) { r.radio->volume().step(1); }, 65, 65}),
    CaseName());

TEST(ClockRadioSleep, QuittingDuringTheFadeKeepsTheVolumeFromBeforeIt) {
    {
        Radio r;
        r.start().startSleep(1);
        r.seconds(75);
        ASSERT_EQ(r.player.volume, 30);
        // Destroys the ClockRadio halfway through the fade, while the preferences file is still
        // there to be read.
        r.radio.reset();
        EXPECT_EQ(r.storedVolume(), 60);
    }
}

TEST(ClockRadioSleep, CountdownOutlivesStopAndPlay) {
    Radio r;
    ClockRadio& radio = r.start();
    radio.startSleep(1);
    r.seconds(30);
    // During the countdown the user's stop or play leaves the timer running; once the fade has
    // begun the same call ends it.
    radio.userActed();
    EXPECT_TRUE(radio.sleepActive());
    r.seconds(30);
    EXPECT_TRUE(radio.fading());
}

TEST(ClockRadioAlarm, RampsTheStationFromFivePercentOverAMinute) {
    Radio r;
    r.setAlarm(65);
    ClockRadio& radio = r.start();
    r.seconds(r.secondsToSeven() - 1);
    EXPECT_EQ(r.events.calls, QStringList());
    // Set before the tick at 07:00, so the station counts as playing and the tone stays silent.
    r.player.state = wmppsPlaying;
    r.seconds(1);
    EXPECT_EQ(r.events.calls, QStringList{QStringLiteral("play ") + kStation});
    EXPECT_TRUE(radio.ringing());
    struct Step {
        int second;
        int volume;
    };
    // The rise from 5 to 65 is 60 steps in 60 s, so the volume is 5 plus the seconds; after the
    // minute it stays at 65.
    const Step ramp[] = {{1, 6}, {15, 20}, {30, 35}, {45, 50}, {59, 64}, {60, 65}, {90, 65}};
    int at = 0;
    for (const Step& step : ramp) {
        r.seconds(step.second - at);
        at = step.second;
        EXPECT_EQ(r.player.volume, step.volume) << step.second << " s into the ramp";
    }
    EXPECT_FALSE(radio.ringing());
    EXPECT_EQ(r.tone.calls, QStringList());
    EXPECT_EQ(r.storedVolume(), 60);
    // Without days the alarm rang once and is now off.
    EXPECT_FALSE(r.preferences.alarm().enabled);
    // STOP sets the user's volume back for the next play.
    radio.userActed();
    EXPECT_EQ(r.player.volume, 60);
}

struct ToneCase {
    const char* name;
    // Acts on the radio once the tone has sounded for a while.
    std::function<void(Radio&)> act;
    QStringList events;  // the clock radio's calls after the tone started
    int volume;          // the player's afterwards
};

class ClockRadioTone : public ::testing::TestWithParam<ToneCase> {};

// The station gets 20 s to start playing. After that the tone sounds at the alarm's volume, while
// the radio goes on asking for the station until it plays, the user acts or half an hour is over.
TEST_P(ClockRadioTone, SoundsWhenTheStationStaysSilentAndRetriesBehindIt) {
    const ToneCase& c = GetParam();
    Radio r;
    r.setAlarm(80, kStation, {1, 2, 3, 4, 5});
    ClockRadio& radio = r.start();
    r.player.state = wmppsReady;  // a dead server
    // 19 s past 07:00, the last second without the tone.
    r.seconds(r.secondsToSeven() + 19);
    EXPECT_EQ(r.tone.calls, QStringList());
    r.events.calls.clear();
    r.seconds(1);
    EXPECT_EQ(r.tone.calls, QStringList{QStringLiteral("start 80")});
    EXPECT_TRUE(radio.toneSounding());
    EXPECT_EQ(r.events.calls, QStringList{QStringLiteral("tone")});
    r.events.calls.clear();
    r.seconds(65);
    // Two more attempts at the station fall within these 65 s, without interrupting the tone.
    EXPECT_EQ(r.events.calls, QStringList(2, QStringLiteral("play ") + kStation));
    r.events.calls.clear();
    c.act(r);
    EXPECT_FALSE(radio.toneSounding());
    EXPECT_EQ(r.tone.calls, (QStringList{QStringLiteral("start 80"), QStringLiteral("stop")}));
    EXPECT_EQ(r.events.calls, c.events);
    EXPECT_EQ(r.player.volume, c.volume);
    EXPECT_EQ(r.storedVolume(), 60);
    // A repeating alarm stays on.
    EXPECT_TRUE(r.preferences.alarm().enabled);
}

// A station that comes back plays at the alarm's 80 at once, with no ramp from 5. The other two
// endings give the user's 60 back.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockRadioTone,
    ::testing::Values(
        ToneCase{"StationComesBack",
                 [](Radio& r) {
                     r.player.state = wmppsPlaying;
                     r.seconds(1);
                 },
                 {QStringLiteral("tone")},
                 80},
        ToneCase{"UserStops", [](Radio& r) { r.radio->userActed(); }, {QStringLiteral("tone")}, 60},
        ToneCase{"ThirtyMinutes",
                 [](Radio& r) {
                     // The half hour runs from the start of the tone, not from 07:00. 65 s of it
                     // have passed, so 1734 more make 1799 and the next second completes 1800. The
                     // attempts recorded on the way are cleared to leave only what that last
                     // second does.
                     r.seconds(30 * 60 - 66);
                     r.events.calls.clear();
                     r.seconds(1);
                 },
                 {QStringLiteral("tone"), QStringLiteral("stop")},
                 60}),
    CaseName());

// With no address there is nothing to wait for, so the 20 s are skipped.
TEST(ClockRadioAlarm, WithoutAStationTheToneSoundsAtOnce) {
    Radio r;
    r.setAlarm(50, QString());
    ClockRadio& radio = r.start();
    r.seconds(r.secondsToSeven());
    EXPECT_TRUE(radio.toneSounding());
    EXPECT_EQ(r.tone.calls, QStringList{QStringLiteral("start 50")});
}

TEST(ClockRadioAlarm, FollowsTheFileAndSkipsWhatPassedDuringSuspend) {
    Radio r;
    ClockRadio& radio = r.start();
    EXPECT_EQ(radio.nextAlarm(), std::nullopt);
    // Written after start(), yet the next call of nextAlarm finds it: a changed alarm needs no
    // restart.
    r.setAlarm(50);
    const int toSeven = r.secondsToSeven();
    ASSERT_EQ(radio.nextAlarm(), r.wall.time + toSeven);
    // Suspended from 06:59 until 07:10: the wall clock runs, the monotonic one does not.
    r.seconds(60);
    // From 06:59 to 07:10 in one step, with the monotonic clock left where it was; the next 60
    // ticks end at 07:11.
    r.wall.time += 11 * 60;
    r.seconds(60);
    EXPECT_EQ(r.events.calls, QStringList());
    EXPECT_FALSE(radio.ringing());
    // 13 minutes back from 07:11 is the 06:58 of the start, and toSeven leads from there to 07:00,
    // a day later. The alarm has no days but did not ring, so it is still on for tomorrow.
    EXPECT_EQ(radio.nextAlarm(), r.wall.time - 13 * 60 + toSeven + 24 * 3600);
}

}  // namespace
