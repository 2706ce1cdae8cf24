#pragma once

#include "playback/MediaPlayer.h"
#include "playback/StatusTexts.h"

#include <QString>

#include <cstdint>
#include <memory>

class CSerial;
class StatusOutput;
class TimeSource;
class TuningState;

// The option switches that change what the poller publishes.
struct PollerOptions {
    bool showBalloons = false;
    bool extendedStop = false;
    bool dateWithTime = false;
};

// The rules of the status poll: one call of poll() per timer tick reads the
// player's state, online flag and current item and publishes every change to
// the window's texts, the tray (both through StatusOutput) and the display.
// Only changes are published: a state text on entering a state or when the
// tuner's retry or give-up text changes (once a second while a retry
// waits), the now-playing text and tooltip when their text changed (see
// StatusTexts.h), the display and balloon when artist or title changed, the
// clock when its text changed, the scrolling line when it moved;
// the clock's CR is written in every tick of its states. A buffering of the connection that plays
// is shown only once it has lasted kBoundaryHoldTicks, so that a chained stream's song change or a
// slow server keeps the title on screen and writes no stop block. A stream that
// plays without titles shows its station's name as the now-playing text and on
// the display's title line, centred and scrolling like a title. The connection
// text is published on entering a state, and when the station starts or stops
// waiting for the network.
//
// Invariant: m_lastState, m_lastArtist, m_lastTitle, m_shownArtist,
// m_shownTitle and m_lastClock are what was last published. A tick reads everything from the player
// before it changes any of them, so a PlayerError out of poll() leaves them as they were and the
// next tick publishes what that one would have. The tuned station and the options are read at every
// tick. Lives on the user-interface thread.
class StatusPoller {
public:
    StatusPoller(MediaPlayer& player, const TuningState& tuning, const PollerOptions& options,
                 CSerial& serial, TimeSource& clock, StatusOutput& output);
    ~StatusPoller();
    StatusPoller(const StatusPoller&) = delete;
    StatusPoller& operator=(const StatusPoller&) = delete;

    // Ticks of 10 ms a buffering of the playing connection is not shown.
    static constexpr int kBoundaryHoldTicks = 200;

    // One tick. Throws PlayerError when the player fails.
    void poll();
    // One tick with the player's state already read for it.
    void poll(int state);
    void setLastState(int state) { m_lastState = state; }

    int lastState() const { return m_lastState; }
    // The artist and title last published.
    const QString& lastArtist() const { return m_lastArtist; }
    const QString& lastTitle() const { return m_lastTitle; }
    int scrollTick() const { return m_scrollTick; }

private:
    void enterState(int state, const TunerStatus& status);
    void publishStatusText(int state, const TunerStatus& status);
    bool holdsBuffering(int state);
    void publishConnection(const TunerStatus& status);
    void showClock();
    void showOnDisplay(int state, const QString& artist, const QString& title);
    void publishNowPlaying(int state, const QString& artist, const QString& title);
    void scrollTitle();

    MediaPlayer& m_player;
    const TuningState& m_tuning;
    const PollerOptions& m_options;
    CSerial& m_serial;
    TimeSource& m_clock;
    StatusOutput& m_output;
    std::unique_ptr<MediaItem> m_currentMedia;
    int m_lastState = wmppsStopped;
    bool m_waitingShown = false;  // the connection text says it waits for the network
    QString m_lastArtist;
    QString m_lastTitle;
    QString m_lastClock;
    // The retry or give-up text last published; null while there is none.
    QString m_lastStatusText;
    QString m_lastNowPlaying;
    QString m_lastTooltip = QStringLiteral("Stopped");
    // The connection that reached the playing state, and how many ticks its
    // buffering has been held.
    int m_playingConnection = -1;
    int m_heldTicks = 0;
    // When m_lastClock was formatted, so that a tick in the same second formats nothing.
    std::int64_t m_clockTime = 0;
    bool m_clockWithDate = false;
    // The titles of the last "Now playing:" balloon.
    QString m_balloonArtist;
    QString m_balloonTitle;
    // The two lines last shown on the display: the artist and title, or no
    // artist and the station's name for a stream that plays without titles.
    QString m_shownArtist;
    QString m_shownTitle;
    qsizetype m_titleCells = 0;  // m_shownTitle's display cells
    int m_scrollTick = 0;
    // m_shownTitle's cells, the separator and its cells again: every scroll position's line.
    QString m_scrollText;
    // The scrolling line on the display; null when it must be written again.
    QString m_scrollShown;
};
