/*
 * Checks when an alarm is next due and that it rings at that moment only. The first suite is a
 * table: each case builds alarm settings and a Berlin start time, passes them to nextAlarm and
 * compares the result in UTC, so that a wrong offset around a clock change shows. The second test
 * drives an AlarmTrigger through the minutes around 07:00, second by second, with a wall clock and
 * a monotonic clock that can be made to disagree, as after a suspend.
 */
#include "session/AlarmSchedule.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct ScheduleCase {
    const char* name;
    const char* time;   // HH:mm
    // Qt's day numbers, 1 for Monday to 7 for Sunday: {7} asked on Monday 14 December gives Sunday
    // the 20th.
    QList<int> days;    // empty: once
    const char* after;  // local time in Berlin
    const char* rings;  // UTC, or empty for never
    bool enabled = true;
};

class AlarmScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(AlarmScheduleTest, NextRing) {
    const ScheduleCase& c = GetParam();
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    AlarmSettings alarm;
    alarm.enabled = c.enabled;
    alarm.time = QTime::fromString(QString::fromLatin1(c.time), u"HH:mm");
    alarm.days = c.days;
    // The string carries no offset, so Qt parses it as the machine's local time. Only its date and
    // time are taken and placed in Berlin's zone; otherwise the case would mean another instant on
    // a machine elsewhere.
    const QDateTime after(QDateTime::fromString(QString::fromLatin1(c.after), Qt::ISODate).date(),
                          QDateTime::fromString(QString::fromLatin1(c.after), Qt::ISODate).time(),
                          berlin);
    const std::optional<QDateTime> next = nextAlarm(alarm, after, berlin);
    // An alarm that never rings has no value, so the case ends here, before the result is
    // dereferenced.
    if (*c.rings == '\0') {
        EXPECT_EQ(next, std::nullopt);
        return;
    }
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->toUTC().toString(Qt::ISODate), QString::fromLatin1(c.rings));
}

// 14 December 2026 is a Monday; Berlin springs forward on 29 March 2026 at
// 02:00 and falls back on 25 October 2026 at 03:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlarmScheduleTest,
    ::testing::Values(
        ScheduleCase{
            "LaterToday", "07:00", {1, 2, 3, 4, 5}, "2026-12-14T06:00:00", "2026-12-14T06:00:00Z"},
        ScheduleCase{"WeekendSkipped",
                     "07:00",
                     {1, 2, 3, 4, 5},
                     "2026-12-11T07:30:00",
                     "2026-12-14T06:00:00Z"},
        ScheduleCase{"OnlySunday", "09:15", {7}, "2026-12-14T06:00:00", "2026-12-20T08:15:00Z"},
        ScheduleCase{
            "AtTheMinuteItselfIsNext", "07:00", {}, "2026-12-14T07:00:00", "2026-12-15T06:00:00Z"},
        ScheduleCase{"OnceTomorrow", "07:00", {}, "2026-12-14T07:30:00", "2026-12-15T06:00:00Z"},
        ScheduleCase{"Off", "07:00", {}, "2026-12-14T06:00:00", "", false},
        ScheduleCase{
            "SpringGapRingsAfterIt", "02:30", {}, "2026-03-29T00:00:00", "2026-03-29T01:00:00Z"},
        ScheduleCase{
            "SpringNormalDayAfter", "02:30", {}, "2026-03-29T03:00:00", "2026-03-30T00:30:00Z"},
        ScheduleCase{
            "FallBackFirstOccurrence", "02:30", {}, "2026-10-25T00:00:00", "2026-10-25T00:30:00Z"},
        ScheduleCase{
            "FallBackRingsOnce", "02:30", {}, "2026-10-25T02:30:00", "2026-10-26T01:30:00Z"},
        ScheduleCase{"SummerOffset", "07:00", {3}, "2026-07-01T06:59:00", "2026-07-01T05:00:00Z"}),
    CaseName());

TEST(AlarmTriggerTest, RingsOnceAtTheMinuteAndNeverLate) {
    const QTimeZone berlin("Europe/Berlin");
    AlarmSettings alarm;
    alarm.enabled = true;
    alarm.time = QTime(7, 0);
    alarm.days = {1, 2, 3, 4, 5, 6, 7};
    const std::int64_t seven =
        QDateTime(QDate(2026, 12, 14), QTime(7, 0), berlin).toSecsSinceEpoch();
    using std::chrono::seconds;

    struct Case {
        const char* name;
        std::int64_t armedAt;   // relative to 07:00
        std::int64_t wallJump;  // seconds the wall clock runs ahead of the monotonic one at 06:59
        int rings;              // from the arming to 07:05
    };
    const Case cases[] = {
        {"Running", -120, 0, 1},
        {"StartedAfterTheTime", 1, 0, 0},
        {"SuspendedOverTheTime", -120, 120, 0},
        {"SuspendedBriefly", -120, 30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlarmTrigger trigger(berlin);
        std::int64_t wall = seven + c.armedAt;
        seconds steady{0};
        trigger.set(alarm, wall, steady);
        int rings = 0;
        // Both clocks go forward one second per round. In SuspendedOverTheTime the wall clock
        // reaches 06:59:00, jumps 120 s to 07:01:00 and so passes 07:00 between two checks: no
        // ring. With a jump of 30 s it lands on 06:59:30 and still meets 07:00.
        while (wall < seven + 300) {
            ++wall;
            steady += seconds(1);
            if (wall == seven - 60) {
                wall += c.wallJump;
            }
            rings += trigger.check(wall, steady) ? 1 : 0;
        }
        EXPECT_EQ(rings, c.rings);
        // Rung or missed, the alarm moves on to tomorrow. No clock change falls between 14 and 15
        // December, so that is exactly 24 hours.
        EXPECT_EQ(trigger.next(), seven + 24 * 3600);
    }
}

}  // namespace
