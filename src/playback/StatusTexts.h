#pragma once

#include <QString>

#include <utility>

// What the tuner is doing that the player's state does not show.
struct TunerStatus {
    enum class Kind {
        Idle,      // nothing is wanted: never played, or stopped
        Tuning,    // a station is wanted and a server is connected
        Retrying,  // a dropped stream waits for its next try
        GaveUp,    // no server of the request could be played
    };
    Kind kind = Kind::Tuning;
    int secondsToRetry = 0;  // Retrying: whole seconds left, rounded up
    int attempt = 0;         // Retrying: the try on this server, from 1 to attempts
    int attempts = 0;
    QString server;  // Retrying: the server that is tried next
    QString reason;  // GaveUp: why the last server failed, in one sentence
    bool operator==(const TunerStatus&) const = default;

    static TunerStatus of(Kind kind) {
        TunerStatus status;
        status.kind = kind;
        return status;
    }
    static TunerStatus gaveUp(QString reason) {
        TunerStatus status = of(Kind::GaveUp);
        status.reason = std::move(reason);
        return status;
    }
    static TunerStatus retrying(int seconds, int attempt, int attempts, QString server) {
        TunerStatus status = of(Kind::Retrying);
        status.secondsToRetry = seconds;
        status.attempt = attempt;
        status.attempts = attempts;
        status.server = std::move(server);
        return status;
    }
};

// The window's state text for the player's state and the tuner's status;
// null for the player's states that keep the text they found. After a give-up
// its second line names the reason.
QString stateTextFor(int playerState, const TunerStatus& status);

// The now-playing text: "Artist - Title", or the station alone while a
// stream without titles plays.
QString nowPlayingTextFor(bool playing, const QString& station, const QString& artist,
                          const QString& title);

// The first line of the tray's tooltip: "Station — Artist - Title" while a
// titled stream plays, the station alone while one without titles plays,
// "Stopped" after STOP or after the tuner gave up; null when it stays.
QString tooltipFirstLine(int playerState, const TunerStatus& status, const QString& station,
                         const QString& artist, const QString& title);

// The whole tooltip: the first line, the second one when there is one (such
// as "Sleep in 5 min"), cut to the tray's 127 characters.
QString trayTooltip(const QString& firstLine, const QString& secondLine);
