/*
 * Turns the player's state, the tuner's status and the stream's titles into the texts for the
 * window and the tray. The functions keep no state, so the same arguments give the same text.
 * Callers must tell a null result from a text to show, since null stands for no change. The tray's
 * text is made in two steps: tooltipFirstLine() picks the first line and trayTooltip() joins and
 * cuts the whole.
 */
#include "playback/StatusTexts.h"

#include "playback/MediaPlayer.h"

namespace {

constexpr qsizetype kMaxTooltip = 127;

bool endedOrStopped(int state) {
    return state == wmppsUndefined || state == wmppsStopped || state == wmppsReady ||
           state == wmppsMediaEnded;
}

QString titles(const QString& artist, const QString& title) {
    return artist + QStringLiteral(" - ") + title;
}

}  // namespace

QString stateTextFor(int playerState, const TunerStatus& status) {
    // The tuner's status outranks the player's state: a player stopped between two tries must not
    // hide the countdown.
    if (status.kind == TunerStatus::Kind::GaveUp) {
        const QString text = QStringLiteral("No server could be played");
        return status.reason.isEmpty() ? text : text + QLatin1Char('\n') + status.reason;
    }
    if (status.kind == TunerStatus::Kind::Retrying) {
        return QStringLiteral("Retry in %1 s (%2/%3)")
            .arg(status.secondsToRetry)
            .arg(status.attempt)
            .arg(status.attempts);
    }
    switch (playerState) {
        case wmppsStopped:
        case wmppsReady:
            return QStringLiteral("Stopped");
        case wmppsPlaying:
            return QStringLiteral("Playing");
        case wmppsBuffering:
        case wmppsTransitioning:
            return QStringLiteral("Buffering...");
        case wmppsWaiting:
            return QStringLiteral("Waiting...");
        default:
            return {};
    }
}

QString nowPlayingTextFor(bool playing, const QString& station, const QString& artist,
                          const QString& title) {
    // Without titles the separator alone would be left, so a playing stream shows its station.
    if (playing && artist.isEmpty() && title.isEmpty()) {
        return station;
    }
    return titles(artist, title);
}

QString tooltipFirstLine(int playerState, const TunerStatus& status, const QString& station,
                         const QString& artist, const QString& title) {
    // The player also stops between two tries, so its stopped states count here only while the
    // tuner is Idle; with Tuning or Retrying they fall through to null.
    if (status.kind == TunerStatus::Kind::GaveUp ||
        (status.kind == TunerStatus::Kind::Idle && endedOrStopped(playerState))) {
        return QStringLiteral("Stopped");
    }
    if (playerState != wmppsPlaying) {
        return {};
    }
    if (artist.isEmpty() && title.isEmpty()) {
        return station;
    }
    // A stream that sends only one of them gets no dangling separator.
    const QString song = artist.isEmpty()  ? title
                         : title.isEmpty() ? artist
                                           : titles(artist, title);
    return station.isEmpty() ? song : station + QStringLiteral(" \u2014 ") + song;
}

QString trayTooltip(const QString& firstLine, const QString& secondLine) {
    QString text = secondLine.isEmpty() ? firstLine : firstLine + QLatin1Char('\n') + secondLine;
    if (text.size() > kMaxTooltip) {
        // With 130 UTF-16 units and a high surrogate at index 126 the cut goes to 126, otherwise
        // to 127.
        qsizetype limit = kMaxTooltip;
        // Half a surrogate pair would reach the desktop as a replacement character.
        if (text.at(limit - 1).isHighSurrogate()) {
            --limit;
        }
        text.truncate(limit);
    }
    return text;
}
