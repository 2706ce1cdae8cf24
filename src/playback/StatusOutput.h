#pragma once

#include <QString>

// Where the status poller publishes what the user sees besides the display:
// the window's three status texts, the tray tooltip and the balloons.
class StatusOutput {
public:
    virtual ~StatusOutput() = default;
    virtual void setStateText(const QString& text) = 0;
    virtual void setConnectionText(const QString& text) = 0;
    virtual void setNowPlayingText(const QString& text) = 0;
    virtual void setTooltipText(const QString& text) = 0;
    virtual void showBalloon(const QString& text, const QString& title, unsigned icon,
                             unsigned timeoutSeconds) = 0;
    // The stream sent a new artist or title (not both empty) while playing station.
    virtual void titleHeard(const QString& /*station*/, const QString& /*artist*/,
                            const QString& /*title*/) {}
    // The player failed while station was tuned, for reason (in words).
    virtual void playerFailed(const QString& /*station*/, const QString& /*reason*/) {}
};
