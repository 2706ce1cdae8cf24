#pragma once

#include "playback/StatusOutput.h"

#include <QString>
#include <QStringList>

// Records what the poller publishes, in order: "state <text>",
// "connection <text>", "nowPlaying <text>", "tooltip <text>" and
// "balloon <text>|<title>|<icon>|<seconds>".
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

    QStringList events;
};
