#pragma once

#include "config/Preferences.h"

#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <cstdint>
#include <optional>

// The instant the alarm next rings after `after` (exclusive), in zone's local
// time; none when the alarm is off. A time that a spring-forward day skips
// rings at the first minute after the gap; a time that a fall-back day has
// twice rings at its first occurrence only. An alarm without days rings on
// the next day the time comes round.
std::optional<QDateTime> nextAlarm(const AlarmSettings& alarm, const QDateTime& after,
                                   const QTimeZone& zone);

// Decides, tick by tick, whether the alarm rings now. A ring time is never
// made up late: one that passed while the machine slept, seen as the wall
// clock running ahead of the monotonic one, is skipped, and so is one that
// passed before the program ran. Plain values, no Qt objects; main thread.
class AlarmTrigger {
public:
    explicit AlarmTrigger(QTimeZone zone) : m_zone(std::move(zone)) {}

    // Arms the alarm from now on.
    void set(const AlarmSettings& alarm, std::int64_t wallNow, std::chrono::milliseconds steadyNow);
    // True when the alarm rings at this tick.
    bool check(std::int64_t wallNow, std::chrono::milliseconds steadyNow);
    // The next ring, seconds since the epoch.
    std::optional<std::int64_t> next() const { return m_next; }

private:
    void arm(std::int64_t after);

    QTimeZone m_zone;
    AlarmSettings m_alarm;
    std::optional<std::int64_t> m_next;
    std::int64_t m_wall = 0;
    std::chrono::milliseconds m_steady{0};
};
