/*
 * Turns one reading of the player per tick into updates of the window, the tray and the serial
 * display. poll() takes the state, the titles and the tuner's status, lets holdsBuffering() mask a
 * short buffering, and then compares the result with what each output last showed. The order
 * matters: a state change may write a stop block, which makes the clock and the scrolling line due
 * again, and both are handled later in the same tick. What was heard (m_last...) and what the
 * display shows (m_shown...) are remembered apart, since a station's name can stand in for a
 * title.
 */
#include "playback/StatusPoller.h"

#include "common/TimeSource.h"
#include "display/CSerial.h"
#include "display/DisplayCharset.h"
#include "playback/StatusOutput.h"
#include "playback/TextRoutines.h"
#include "playback/Tuner.h"

namespace {

constexpr unsigned char kCr = 13;
// The scrolling line moves one cell every 7 ticks: ticks 0 to 6 show position 0, ticks 7 to 13
// position 1.
constexpr int kTicksPerStep = 7;
constexpr unsigned kBalloonSeconds = 10;
constexpr QLatin1String kSeparator(" >>> ");

bool showsClock(int state) {
    return state == wmppsUndefined || state == wmppsStopped || state == wmppsReady;
}

}  // namespace

// Everything is kept by reference and must outlive the poller. Options changed by their owner
// therefore take effect at the next tick.
StatusPoller::StatusPoller(MediaPlayer& player, const TuningState& tuning,
                           const PollerOptions& options, CSerial& serial, TimeSource& clock,
                           StatusOutput& output)
    : m_player(player),
      m_tuning(tuning),
      m_options(options),
      m_serial(serial),
      m_clock(clock),
      m_output(output) {}

StatusPoller::~StatusPoller() = default;

void StatusPoller::poll() {
    poll(m_player.playState());
}

void StatusPoller::poll(int state) {
    m_serial.pump();
    const bool online = m_player.isOnline();
    m_currentMedia.reset();
    m_currentMedia = m_player.currentMedia();
    QString artist;
    QString title;
    // In any other case both texts stay empty, which further down counts as a change and takes the
    // old title away.
    if (state == wmppsPlaying && online && m_currentMedia) {
        artist = m_currentMedia->getItemInfo(QStringLiteral("Artist"));
        title = m_currentMedia->getItemInfo(QStringLiteral("Title"));
        readStreamTitles(artist, title);
    }

    const TunerStatus status = m_tuning.status();
    // The held tick poses as playing with the last titles, so none of the comparisons below sees a
    // change.
    if (holdsBuffering(state)) {
        state = wmppsPlaying;
        artist = m_lastArtist;
        title = m_lastTitle;
    }

    if (state != m_lastState) {
        enterState(state, status);
    } else {
        publishStatusText(state, status);
        // Starting or ending the wait for the network need not change the state or the retry text,
        // so it is checked by itself.
        if (m_tuning.waitingForNetwork() != m_waitingShown) {
            publishConnection(status);
        }
    }
    if (showsClock(state)) {
        showClock();
    }
    const QString& station = m_tuning.stationName();
    // A stream without titles is announced by its station's name instead.
    const bool stationShown = state == wmppsPlaying && artist.isEmpty() && title.isEmpty();
    const QString nowPlaying = nowPlayingTextFor(state == wmppsPlaying, station, artist, title);
    // Until there is something to show the window keeps its "........".
    if (m_lastNowPlaying.isNull()
            ? !artist.isEmpty() || !title.isEmpty() || (stationShown && !station.isEmpty())
            : nowPlaying != m_lastNowPlaying) {
        m_lastNowPlaying = nowPlaying;
        m_output.setNowPlayingText(nowPlaying);
    }
    const QString tooltip = tooltipFirstLine(state, status, station, artist, title);
    if (!tooltip.isNull() && tooltip != m_lastTooltip) {
        m_lastTooltip = tooltip;
        m_output.setTooltipText(tooltip);
    }
    const QString& shownTitle = stationShown ? station : title;
    // Compared with the shown pair, not the last heard one. When a stream without titles starts,
    // artist and title may both stay empty, yet the station's name must still reach the display.
    if (artist != m_shownArtist || shownTitle != m_shownTitle) {
        showOnDisplay(state, artist, shownTitle);
    }
    if (artist != m_lastArtist || title != m_lastTitle) {
        publishNowPlaying(state, artist, title);
    }
    if (state == wmppsPlaying && m_titleCells > CSerial::kMaxCharacters) {
        scrollTitle();
    }
}

// Tells whether this tick's buffering is to be hidden. That needs the last published state to be
// playing, on the same connection, for at most kBoundaryHoldTicks ticks in a row: ticks 1 to 200
// are held and the 201st is shown. Once shown, m_lastState is no longer playing, so holding cannot
// resume until the stream plays again.
bool StatusPoller::holdsBuffering(int state) {
    const int connection = m_tuning.connections();
    if (state == wmppsPlaying) {
        m_playingConnection = connection;
        m_heldTicks = 0;
        return false;
    }
    const bool pause = state == wmppsBuffering || state == wmppsTransitioning;
    if (pause && m_lastState == wmppsPlaying && connection == m_playingConnection &&
        m_heldTicks < kBoundaryHoldTicks) {
        ++m_heldTicks;
        return true;
    }
    if (!pause) {
        // A real stop forgets the connection, so a later buffering is not taken for a pause in it.
        m_playingConnection = -1;
    }
    return false;
}

namespace {

// The retry or give-up text, which replaces the player's state text.
QString statusOverride(const TunerStatus& status) {
    return status.kind == TunerStatus::Kind::Retrying || status.kind == TunerStatus::Kind::GaveUp
               ? stateTextFor(wmppsUndefined, status)
               : QString();
}

QString connectionText(const TunerStatus& status, const QString& server) {
    if (status.kind == TunerStatus::Kind::Retrying && !status.server.isEmpty()) {
        return status.server;
    }
    return server.isEmpty() ? QStringLiteral("Not connected") : server;
}

}  // namespace

// Handles a tick without a state change. The retry or give-up text decides whether anything is
// due, but the text sent is made from the real state, so the player's own state text returns once
// a retry is over.
void StatusPoller::publishStatusText(int state, const TunerStatus& status) {
    const QString text = statusOverride(status);
    if (text == m_lastStatusText) {
        return;
    }
    m_lastStatusText = text;
    const QString shown = stateTextFor(state, status);
    if (!shown.isNull()) {
        m_output.setStateText(shown);
    }
    publishConnection(status);
}

void StatusPoller::enterState(int state, const TunerStatus& status) {
    // Recorded here so that publishStatusText() does not send the same retry text again in the
    // next tick.
    m_lastStatusText = statusOverride(status);
    const QString text = stateTextFor(state, status);
    if (!text.isNull()) {
        m_output.setStateText(text);
    }
    m_lastState = state;
    publishConnection(status);
    if (state == wmppsReady) {
        if (const QString reason = m_player.lastReason(); !reason.isEmpty()) {
            m_output.playerFailed(m_tuning.stationName(), reason);
        }
    }
    // These two states get no stop block. The other states do, buffering included once it is no
    // longer held.
    if (state == wmppsPlaying || state == wmppsTransitioning) {
        return;
    }
    m_serial.sendStopBlock(m_options.extendedStop ? QStringLiteral("Radio STOPPED") : QString());
    // The stop block replaces what the display showed. Forgetting the line and the clock text
    // makes both be written again even if they are unchanged.
    m_scrollShown = QString();
    m_lastClock.clear();
}

void StatusPoller::publishConnection(const TunerStatus& status) {
    m_waitingShown = m_tuning.waitingForNetwork();
    m_output.setConnectionText(m_waitingShown ? QStringLiteral("Waiting for the network")
                                              : connectionText(status, m_tuning.currentServer()));
}

void StatusPoller::showClock() {
    m_serial.WriteCommByte(kCr);
    const std::int64_t now = m_clock.now();
    const bool withDate = m_options.dateWithTime;
    // Within a second the text is the one on the display, unless the display
    // was cleared since.
    if (m_lastClock.isEmpty() || now != m_clockTime || withDate != m_clockWithDate) {
        const QString text = formatTime(now, withDate);
        m_clockTime = now;
        m_clockWithDate = withDate;
        // A new second or a switched date option formats the text again, but it is sent only if it
        // differs.
        if (text != m_lastClock) {
            m_serial.sendTextCentered(text);
            m_lastClock = text;
        }
    }
}

void StatusPoller::showOnDisplay(int state, const QString& artist, const QString& title) {
    m_shownArtist = artist;
    m_shownTitle = title;
    // The scroller counts and moves by the display's cells, which may be
    // more than the title's characters.
    const QString cells = QString::fromLatin1(displayCells(title));
    m_titleCells = cells.size();
    // The cells "AB" give "AB >>> AB", so each scroll position is a plain cut from this string.
    m_scrollText = cells + kSeparator + cells;
    m_scrollShown = QString();
    if (state == wmppsPlaying) {
        m_serial.sendNewLine();
        m_serial.sendTextCentered(artist);
        m_serial.sendNewLine();
        m_serial.sendTextCentered(title);
    } else if (state == wmppsTransitioning) {
        m_serial.sendNewLine();
        m_serial.sendText(QStringLiteral("Buffering... "));
        m_serial.sendNewLine();
        m_serial.sendText(m_tuning.stationName());
    }
}

void StatusPoller::publishNowPlaying(int state, const QString& artist, const QString& title) {
    m_lastArtist = artist;
    m_lastTitle = title;
    if (state == wmppsPlaying && (!artist.isEmpty() || !title.isEmpty())) {
        m_output.titleHeard(m_tuning.stationName(), artist, title);
    }
    // Only the balloons depend on the option; the titles are recorded and reported above either
    // way.
    if (!m_options.showBalloons) {
        return;
    }
    const bool reconnecting = m_tuning.reconnecting();
    if (state == wmppsPlaying) {
        // A reconnect can empty the titles and bring the same ones back. m_lastTitle has been
        // emptied by then, so the balloon's own copy is what prevents a second balloon for the
        // same song.
        if (reconnecting && artist == m_balloonArtist && title == m_balloonTitle) {
            return;
        }
        m_output.showBalloon(artist + QLatin1Char('\n') + title, QStringLiteral("Now playing:"), 0,
                             kBalloonSeconds);
        m_balloonArtist = artist;
        m_balloonTitle = title;
    } else if ((state == wmppsStopped || state == wmppsReady) && !reconnecting) {
        m_output.showBalloon(QStringLiteral("Stopped"), QStringLiteral("Orvanta is stopped."), 0,
                             kBalloonSeconds);
    }
}

// The line shown from pos is the title and the separator from pos on, with the
// title again behind them when fewer than 19 characters are left. It is
// written only when it changes: rewritten every tick, the line alone would be
// more than a 9600 baud link carries, and the display would fall behind.
void StatusPoller::scrollTitle() {
    const qsizetype length = m_titleCells;
    const qsizetype pos = m_scrollTick / kTicksPerStep;
    // With 25 cells and a separator of 5, position 30 is reached at tick 210. It is the start of
    // the second copy and looks just like position 0, so the jump back cannot be seen.
    if (pos > length + kSeparator.size() - 1) {
        m_scrollTick = 0;
    }
    const QStringView line = QStringView(m_scrollText).mid(pos).left(CSerial::kMaxCharacters);
    if (m_scrollShown.isNull() || line != m_scrollShown) {
        m_serial.sendLine(line);
        m_scrollShown = line.toString();
    }
    ++m_scrollTick;
}
