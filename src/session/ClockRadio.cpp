/*
 * Moves the output volume over time for the sleep fade and the alarm's ramp, and decides when the
 * tone stands in for the station. Each tick asks the trigger whether the alarm is due, or else
 * moves on a ring under way, and then serves the sleep timer. The optionals are the state: a phase
 * is on while its start or end time is set. Volume moves made here run under m_driving, so that
 * the handler of userChanged does not take them for the user's.
 */
#include "session/ClockRadio.h"

#include "common/TimeSource.h"
#include "playback/MediaPlayer.h"
#include "playback/TonePlayer.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

using std::chrono::milliseconds;

namespace {

constexpr milliseconds kMinute{60'000};

// from + (to - from) * part / whole, rounded to a whole percent.
int between(int from, int to, milliseconds part, milliseconds whole) {
    // The clamp keeps a late tick from overshooting the target. From 5 to 65 with 15 s of 60 s
    // gone, done is 0.25 and the result 20.
    const double done = std::clamp(double(part.count()) / double(whole.count()), 0.0, 1.0);
    return int(std::lround(from + (to - from) * done));
}

}  // namespace

ClockRadio::ClockRadio(MediaPlayer& player, TonePlayer& tone, Preferences& preferences,
                       const MonotonicClock& steadyClock, TimeSource& wallClock,
                       ClockRadioEvents& events, QTimeZone zone)
    : m_tone(tone),
      m_preferences(preferences),
      m_steadyClock(steadyClock),
      m_wallClock(wallClock),
      m_events(events),
      m_volume(player, preferences),
      m_trigger(std::move(zone)),
      m_alarm(preferences.alarm()) {
    connect(&preferences, &Preferences::changed, this, &ClockRadio::preferencesChanged);
    connect(&m_volume, &VolumeControl::userChanged, this, [this] {
        if (m_driving) {
            return;
        }
        // The user's volume ends a fade with its timer, and a ramp.
        if (fading()) {
            endSleep();
        }
        // While the tone sounds a volume change leaves the ring on, so the station is still
        // retried.
        if (ringing() && !toneSounding()) {
            endRing();
        }
    });
}

bool ClockRadio::stationSounds(int playerState) {
    return playerState == wmppsPlaying;
}

void ClockRadio::start() {
    m_volume.apply();
    m_trigger.set(m_alarm, m_wallClock.now(), m_steadyClock.now());
}

void ClockRadio::preferencesChanged() {
    // Other preferences change too; without this test each of them would re-arm the trigger.
    if (m_preferences.alarm() == m_alarm) {
        return;
    }
    m_alarm = m_preferences.alarm();
    m_trigger.set(m_alarm, m_wallClock.now(), m_steadyClock.now());
}

void ClockRadio::tick(int playerState) {
    const milliseconds now = m_steadyClock.now();
    if (m_trigger.check(m_wallClock.now(), now)) {
        // The state was read before the station was asked for: it is not the station's.
        ring(now);
    } else if (ringing()) {
        ringTick(playerState, now);
    }
    // Asked only now because ring() cancels a sleep timer.
    if (sleepActive()) {
        sleepTick(now);
    }
}

void ClockRadio::userActed() {
    // Read before the calls below clear the state. The last comparison catches a ring that has
    // ended by itself and left the output at the alarm's volume.
    const bool restore = fading() || ringing() || m_volume.output() != m_volume.volume();
    if (fading()) {
        endSleep();
    }
    if (ringing()) {
        endRing();
    }
    if (restore) {
        const QScopedValueRollback driving(m_driving, true);
        m_volume.restore();
    }
}

void ClockRadio::startSleep(int minutes) {
    minutes = std::clamp(minutes, 1, 720);
    m_preferences.setSleepMinutes(minutes);
    if (fading()) {
        const QScopedValueRollback driving(m_driving, true);
        // Cleared before the volume goes back, so the new timer starts as a plain countdown and
        // not in the middle of a fade.
        m_fadeFrom.reset();
        m_volume.restore();
    }
    // Counted on the monotonic clock, so setting the wall clock does not move the end.
    m_sleepEnd = m_steadyClock.now() + minutes * kMinute;
    m_shownMinutes = sleepMinutesLeft();
    m_events.sleepTimerChanged();
    Q_EMIT sleepStarted();
}

void ClockRadio::cancelSleep() {
    if (!sleepActive()) {
        return;
    }
    const bool wasFading = fading();
    endSleep();
    if (wasFading) {
        const QScopedValueRollback driving(m_driving, true);
        m_volume.restore();
    }
}

int ClockRadio::sleepMinutesLeft() const {
    if (!m_sleepEnd) {
        return 0;
    }
    const milliseconds left = *m_sleepEnd - m_steadyClock.now();
    // Rounds up: 60,000 ms left give 1 and 60,001 ms give 2. During the fade the time left is zero
    // or negative, and the lower bound keeps the result at 1.
    return std::max<int>(1, int((left + kMinute - milliseconds(1)) / kMinute));
}

void ClockRadio::endSleep() {
    m_sleepEnd.reset();
    m_fadeFrom.reset();
    m_shownMinutes = 0;
    m_events.sleepTimerChanged();
}

void ClockRadio::sleepTick(milliseconds now) {
    const QScopedValueRollback driving(m_driving, true);
    if (!fading() && now >= *m_sleepEnd) {
        m_fadeFrom = m_volume.output();
        m_events.sleepTimerChanged();
    }
    if (fading()) {
        // Measured from the timer's end, not from the tick that noticed it, so a late tick joins
        // the fade further down. From 60, 10 s into the 30 s, the output is 40.
        const milliseconds into = now - *m_sleepEnd;
        if (into < kFade) {
            m_volume.setOutput(between(*m_fadeFrom, 0, into, kFade));
            return;
        }
        m_volume.setOutput(0);
        endSleep();
        m_events.stopByClock();
        // Set back for the next play, which must not start silent.
        m_volume.restore();
        return;
    }
    if (const int minutes = sleepMinutesLeft(); minutes != m_shownMinutes) {
        m_shownMinutes = minutes;
        m_events.sleepTimerChanged();
    }
}

void ClockRadio::ring(milliseconds now) {
    if (ringing()) {
        endRing();
    }
    if (sleepActive()) {
        cancelSleep();
    }
    m_ringStart = now;
    m_lastTry = now;
    // Station and volume are copied because m_alarm may change during the ring, for one through
    // the setAlarm() call below.
    m_ringStation = m_alarm.station;
    m_ringVolume = m_alarm.volume;
    m_stationSounded = false;
    if (m_alarm.days.isEmpty()) {
        AlarmSettings once = m_alarm;
        once.enabled = false;
        // The change comes back through the preferences and disarms the trigger.
        m_preferences.setAlarm(once);
    }
    {
        const QScopedValueRollback driving(m_driving, true);
        // An alarm volume below kRampStart, such as 3, starts at 3 and stays there.
        m_volume.setOutput(std::min(kRampStart, m_ringVolume));
    }
    if (m_ringStation.isEmpty()) {
        startTone(now);
        return;
    }
    m_events.playForAlarm(m_ringStation);
}

void ClockRadio::ringTick(int playerState, milliseconds now) {
    const QScopedValueRollback driving(m_driving, true);
    const milliseconds into = now - *m_ringStart;
    if (toneSounding()) {
        if (!m_ringStation.isEmpty() && stationSounds(playerState)) {
            // The station takes over at the volume the tone had.
            stopTone();
            m_volume.setOutput(m_ringVolume);
            endRing();
        } else if (now - *m_toneStart >= kToneLimit) {
            stopTone();
            endRing();
            m_events.stopByClock();
            m_volume.restore();
        } else if (now - m_lastTry >= kRetry && !m_ringStation.isEmpty()) {
            // Noted before the call, so a try that throws also waits kRetry for the next.
            m_lastTry = now;
            m_events.playForAlarm(m_ringStation);
        }
        return;
    }
    // Once the station has sounded, a later silence no longer brings in the tone.
    m_stationSounded = m_stationSounded || stationSounds(playerState);
    m_volume.setOutput(between(std::min(kRampStart, m_ringVolume), m_ringVolume, into, kRamp));
    if (!m_stationSounded && into >= kToneAfter) {
        // The ramp is only a third done at kToneAfter; the output jumps to the full alarm volume
        // for the tone.
        m_volume.setOutput(m_ringVolume);
        startTone(now);
    } else if (m_stationSounded && into >= kRamp) {
        endRing();
    }
}

void ClockRadio::startTone(milliseconds now) {
    m_toneStart = now;
    // The first retry therefore comes kRetry after the tone began, not after the ring did.
    m_lastTry = now;
    m_tone.start(m_ringVolume);
    m_events.alarmToneChanged();
}

void ClockRadio::stopTone() {
    if (!toneSounding()) {
        return;
    }
    m_toneStart.reset();
    m_tone.stop();
    m_events.alarmToneChanged();
}

void ClockRadio::endRing() {
    // Does nothing for a ring without a tone. The output is left where it stands; callers that
    // want the stored volume restore it themselves.
    stopTone();
    m_ringStart.reset();
}
