#include "session/AlarmSchedule.h"

namespace {

constexpr std::int64_t kDay = 24 * 3600;
// A tick that sees the wall clock jump this much further than the monotonic
// one follows a suspend (or a clock set by hand).
constexpr std::int64_t kSleptSeconds = 5;

std::int64_t offsetAt(const QTimeZone& zone, std::int64_t utc) {
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc()));
}

// The first instant whose local time in zone is date and time, if any.
std::optional<std::int64_t> firstInstant(const QDate& date, const QTime& time,
                                         const QTimeZone& zone) {
    const std::int64_t wall = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
    std::optional<std::int64_t> first;
    // A day holds at most one transition: the offsets a day either side cover it.
    for (const std::int64_t offset : {offsetAt(zone, wall - kDay), offsetAt(zone, wall + kDay)}) {
        const std::int64_t instant = wall - offset;
        if (offsetAt(zone, instant) == offset && (!first || instant < *first)) {
            first = instant;
        }
    }
    return first;
}

// When the local time date and time rings: at once, or in a gap at the first
// minute that exists after it.
std::int64_t ringInstant(const QDate& date, const QTime& time, const QTimeZone& zone) {
    const QDateTime wall(date, time, QTimeZone::utc());
    for (int minute = 0; minute <= 24 * 60; ++minute) {
        const QDateTime later = wall.addSecs(minute * 60);
        if (const auto instant = firstInstant(later.date(), later.time(), zone)) {
            return *instant;
        }
    }
    return wall.toSecsSinceEpoch() - offsetAt(zone, wall.toSecsSinceEpoch());
}

}  // namespace

std::optional<QDateTime> nextAlarm(const AlarmSettings& alarm, const QDateTime& after,
                                   const QTimeZone& zone) {
    if (!alarm.enabled || !alarm.time.isValid()) {
        return std::nullopt;
    }
    const QTime time(alarm.time.hour(), alarm.time.minute());
    const std::int64_t from = after.toSecsSinceEpoch();
    const QDate today = after.toTimeZone(zone).date();
    for (int day = -1; day <= 8; ++day) {
        const QDate date = today.addDays(day);
        if (!alarm.days.isEmpty() && !alarm.days.contains(date.dayOfWeek())) {
            continue;
        }
        const std::int64_t instant = ringInstant(date, time, zone);
        if (instant > from) {
            return QDateTime::fromSecsSinceEpoch(instant, zone);
        }
    }
    return std::nullopt;
}

void AlarmTrigger::set(const AlarmSettings& alarm, std::int64_t wallNow,
                       std::chrono::milliseconds steadyNow) {
    m_alarm = alarm;
    m_wall = wallNow;
    m_steady = steadyNow;
    arm(wallNow);
}

bool AlarmTrigger::check(std::int64_t wallNow, std::chrono::milliseconds steadyNow) {
    const std::int64_t wallPassed = wallNow - m_wall;
    const std::int64_t steadyPassed =
        std::chrono::duration_cast<std::chrono::seconds>(steadyNow - m_steady).count();
    const bool jumped = wallPassed - steadyPassed > kSleptSeconds || wallPassed < -kSleptSeconds;
    m_wall = wallNow;
    m_steady = steadyNow;
    if (jumped) {
        // What passed meanwhile is not made up; the schedule goes on from now.
        arm(wallNow);
        return false;
    }
    if (!m_next || wallNow < *m_next) {
        return false;
    }
    arm(wallNow);
    return true;
}

void AlarmTrigger::arm(std::int64_t after) {
    const auto next =
        nextAlarm(m_alarm, QDateTime::fromSecsSinceEpoch(after, QTimeZone::utc()), m_zone);
    m_next = next ? std::optional<std::int64_t>(next->toSecsSinceEpoch()) : std::nullopt;
}
