#pragma once

#include "app/MediaControl.h"

#include <QString>
#include <QStringList>

#include <functional>

// A player behind desktop media controls that records every operation by
// name ("openUri <address>" with its argument, "setVolume <value>"). Its state
// changes only when a test sets it; play and stop do not change it unless
// followOperations is on, when play sets wantedPlaying and stop clears it.
class FakeMediaControl : public MediaStateSource, public MediaCommands, public ApplicationCommands {
public:
    MediaControl control() { return {*this, *this, *this}; }

    MediaState mediaState() const override { return state; }
    void playSelected() override;
    void next() override { calls << QStringLiteral("next"); }
    void previous() override { calls << QStringLiteral("previous"); }
    void stop() override;
    void raise() override { calls << QStringLiteral("raise"); }
    void quit() override { calls << QStringLiteral("quit"); }
    void openUri(const QString& address) override { calls << QStringLiteral("openUri ") + address; }
    void setVolume(double volume) override;
    void setStateListener(std::function<void()> fn) override { listener = std::move(fn); }

    // Sets the state and tells the listener, as a real player does on a change.
    void change(const MediaState& next);

    MediaState state;
    QStringList calls;
    bool followOperations = false;
    std::function<void()> listener;
};
