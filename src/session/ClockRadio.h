#pragma once

#include "common/MonotonicClock.h"
#include "config/Preferences.h"
#include "session/AlarmSchedule.h"
#include "session/VolumeControl.h"

#include <QObject>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <optional>

class MediaPlayer;
class TimeSource;
class TonePlayer;

// What the clock radio asks of the window it runs in.
class ClockRadioEvents {
public:
    virtual ~ClockRadioEvents() = default;
    // Exactly what STOP does.
    virtual void stopByClock() = 0;
    // Plays the station at address as the alarm's, not as a user's request.
    virtual void playForAlarm(const QString& address) = 0;
    // The alarm tone started or stopped.
    virtual void alarmToneChanged() = 0;
    // The sleep timer started, began its fade, ended or its minutes left changed.
    virtual void sleepTimerChanged() = 0;
};

// The volume, the sleep timer and the wake-up alarm, driven by the window's
// tick over injected clocks.
//
// Sleep: after the minutes asked for, the output fades linearly on the
// slider's scale to zero over kFade, then STOP, and the stored volume is set
// back for the next play. The fade never touches the stored volume. A user
// who acts during the fade (volume, STOP, any play) ends the timer.
//
// Alarm: at the ring time the alarm's station plays, its output rising
// linearly from kRampStart percent to the alarm's volume over kRamp. When the
// station has not sounded within kToneAfter, the tone sounds at the alarm's
// volume and the station is tried again every kRetry; the first sound of the
// station ends the tone, and so does the user acting (STOP, any play), or
// kToneLimit. An alarm without days is switched off once it rang.
// Lives on the user-interface thread; a failing player call throws
// PlayerError out of tick() or the operation that made it.
class ClockRadio : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFade{30'000};
    static constexpr std::chrono::milliseconds kRamp{60'000};
    static constexpr int kRampStart = 5;
    static constexpr std::chrono::milliseconds kToneAfter{20'000};
    static constexpr std::chrono::milliseconds kRetry{30'000};
    static constexpr std::chrono::milliseconds kToneLimit{30 * 60'000};

    ClockRadio(MediaPlayer& player, TonePlayer& tone, Preferences& preferences,
               const MonotonicClock& steadyClock, TimeSource& wallClock, ClockRadioEvents& events,
               QTimeZone zone = QTimeZone::systemTimeZone());

    VolumeControl& volume() { return m_volume; }
    const VolumeControl& volume() const { return m_volume; }

    // Applies the stored volume and arms the alarm, as the program starts.
    void start();
    // One tick, with the main player's state as read for it.
    void tick(int playerState);
    // The user pressed STOP or asked for any play.
    void userActed();

    void startSleep(int minutes);
    void cancelSleep();
    bool sleepActive() const { return m_sleepEnd.has_value(); }
    bool fading() const { return m_fadeFrom.has_value(); }
    // Whole minutes to the fade, rounded up; 0 without a timer.
    int sleepMinutesLeft() const;

    bool ringing() const { return m_ringStart.has_value(); }
    // The address the alarm plays while it rings.
    const QString& ringStation() const { return m_ringStation; }
    bool toneSounding() const { return m_toneStart.has_value(); }
    // The next ring, seconds since the epoch.
    std::optional<std::int64_t> nextAlarm() const { return m_trigger.next(); }

    // The main player counts as sounding once it reports playing.
    static bool stationSounds(int playerState);

Q_SIGNALS:
    // A sleep timer started: it needs ticks from now on.
    void sleepStarted();

private:
    void preferencesChanged();
    void sleepTick(std::chrono::milliseconds now);
    void endSleep();
    void ring(std::chrono::milliseconds now);
    void ringTick(int playerState, std::chrono::milliseconds now);
    void startTone(std::chrono::milliseconds now);
    void stopTone();
    void endRing();

    TonePlayer& m_tone;
    Preferences& m_preferences;
    const MonotonicClock& m_steadyClock;
    TimeSource& m_wallClock;
    ClockRadioEvents& m_events;
    VolumeControl m_volume;
    AlarmTrigger m_trigger;
    AlarmSettings m_alarm;

    std::optional<std::chrono::milliseconds> m_sleepEnd;
    std::optional<int> m_fadeFrom;
    int m_shownMinutes = 0;

    std::optional<std::chrono::milliseconds> m_ringStart;
    std::optional<std::chrono::milliseconds> m_toneStart;
    std::chrono::milliseconds m_lastTry{0};
    QString m_ringStation;
    int m_ringVolume = 0;
    bool m_stationSounded = false;
    // Set while the clock radio moves the volume itself.
    bool m_driving = false;
};
