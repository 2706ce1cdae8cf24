/*
 * start() and stop() log the call and switch the flag that sounding() reports; a repeated start is
 * logged again and leaves the flag true.
 */
#pragma once

#include "playback/TonePlayer.h"

#include <QStringList>

// Records "start <volume>" and "stop" in calls.
class FakeTonePlayer : public TonePlayer {
public:
    void start(int volume) override {
        calls.append(QStringLiteral("start %1").arg(volume));
        isSounding = true;
    }
    void stop() override {
        calls.append(QStringLiteral("stop"));
        isSounding = false;
    }
    bool sounding() const override { return isSounding; }

    QStringList calls;
    bool isSounding = false;
};
