#pragma once

#include "playback/StatusOutput.h"

#include <QString>
#include <QStringList>

// Records what the poller publishes, in order: "state <text>",
// "connection <text>", "nowPlaying <text>", "tooltip <text>" and
// "balloon <text>|<title>|<icon>|<seconds>"; the history's feed goes to heard.
class FakeStatusOutput : public StatusOutput {
public:
    void setStateText(const QString& text) override {
        events.append(QStringLiteral("state ") + text);
    }
    void setConnectionText(const QString& text) override {
        events.append(QStringLiteral("connection ") + text);
    }
    void setNowPlayingText(const QString& text) override {
        events.append(QStringLiteral("nowPlaying ") + text);
    }
    void setTooltipText(const QString& text) override {
        events.append(QStringLiteral("tooltip ") + text);
    }
    void showBalloon(const QString& text, const QString& title, unsigned icon,
                     unsigned timeoutSeconds) override {
        events.append(
            QStringLiteral("balloon %1|%2|%3|%4").arg(text, title).arg(icon).arg(timeoutSeconds));
    }

    // Titles and failures for the history, apart from what the user sees:
    // "title <station>|<artist>|<title>" and "failed <station>|<reason>".
    void titleHeard(const QString& station, const QString& artist, const QString& title) override {
        heard.append(QStringLiteral("title %1|%2|%3").arg(station, artist, title));
    }
    void playerFailed(const QString& station, const QString& reason) override {
        heard.append(QStringLiteral("failed %1|%2").arg(station, reason));
    }

    QStringList events;
    QStringList heard;
};
