#include "playback/StatusPoller.h"

#include "display/CSerial.h"
#include "playback/StatusOutput.h"
#include "playback/TextRoutines.h"
#include "playback/TimeSource.h"
#include "playback/Tuner.h"

namespace {

constexpr unsigned char kCr = 13;
constexpr int kTicksPerStep = 7;
constexpr unsigned kBalloonSeconds = 10;
constexpr QLatin1String kSeparator(" >>> ");

// The state text written on entering a state; null for the states that keep
// the text they found.
const char* stateText(int state) {
    switch (state) {
        case wmppsStopped:
        case wmppsReady:
            return "Stopped";
        case wmppsPlaying:
            return "Playing";
        case wmppsBuffering:
        case wmppsTransitioning:
            return "Buffering...";
        case wmppsWaiting:
            return "Waiting...";
        default:
            return nullptr;
    }
}

bool showsClock(int state) {
    return state == wmppsUndefined || state == wmppsStopped || state == wmppsReady;
}

}  // namespace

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
    const bool online = m_player.isOnline();
    m_currentMedia.reset();
    m_currentMedia = m_player.currentMedia();
    QString artist;
    QString title;
    if (state == wmppsPlaying && online && m_currentMedia) {
        artist = m_currentMedia->getItemInfo(QStringLiteral("Artist"));
        title = m_currentMedia->getItemInfo(QStringLiteral("Title"));
        divideStrings(artist, title);
    }

    if (state != m_lastState) {
        enterState(state);
    }
    if (showsClock(state)) {
        showClock();
    }
    if (artist != m_lastArtist || title != m_lastTitle) {
        publishNowPlaying(state, artist, title);
    }
    if (state == wmppsPlaying && m_lastTitle.size() > CSerial::kMaxCharacters) {
        scrollTitle();
    }
}

void StatusPoller::enterState(int state) {
    if (const char* text = stateText(state)) {
        m_output.setStateText(QString::fromLatin1(text));
    }
    m_lastState = state;
    const QString& server = m_tuning.currentServer();
    m_output.setConnectionText(server.isEmpty() ? QStringLiteral("Not connected") : server);
    if (state == wmppsReady) {
        if (const QString reason = m_player.lastError(); !reason.isEmpty()) {
            m_output.playerFailed(m_tuning.stationName(), reason);
        }
    }
    if (state == wmppsPlaying || state == wmppsTransitioning) {
        return;
    }
    m_serial.sendStopBlock(m_options.extendedStop ? QStringLiteral("Radio STOPPED") : QString());
    m_lastClock.clear();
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
        if (text != m_lastClock) {
            m_serial.sendTextCentered(text);
            m_lastClock = text;
        }
    }
}

void StatusPoller::publishNowPlaying(int state, const QString& artist, const QString& title) {
    m_lastArtist = artist;
    m_lastTitle = title;
    m_scrollText = title + kSeparator + title;
    m_output.setNowPlayingText(artist + QStringLiteral(" - ") + title);
    if (state == wmppsPlaying) {
        m_serial.sendNewLine();
        m_serial.sendTextCentered(artist);
        m_serial.sendNewLine();
        m_serial.sendTextCentered(title);
        m_output.setTooltipText(artist + QStringLiteral(" - ") + title);
        if (!artist.isEmpty() || !title.isEmpty()) {
            m_output.titleHeard(m_tuning.stationName(), artist, title);
        }
    } else if (state == wmppsTransitioning) {
        m_serial.sendNewLine();
        m_serial.sendText(QStringLiteral("Buffering... "));
        m_serial.sendNewLine();
        m_serial.sendText(m_tuning.stationName());
    }
    if (!m_options.showBalloons) {
        return;
    }
    const bool reconnecting = m_tuning.reconnecting();
    if (state == wmppsPlaying) {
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
// title again behind them when fewer than 19 characters are left.
void StatusPoller::scrollTitle() {
    const qsizetype length = m_lastTitle.size();
    const qsizetype pos = m_scrollTick / kTicksPerStep;
    if (pos > length + kSeparator.size() - 1) {
        m_scrollTick = 0;
    }
    m_serial.sendLine(QStringView(m_scrollText).mid(pos));
    ++m_scrollTick;
}
