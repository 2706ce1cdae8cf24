/*
 * Logs each operation in calls; state changes go through change(), which stores the new state
 * before it calls the listener, so the listener can already read it.
 */
#include "fakes/FakeMediaControl.h"

void FakeMediaControl::playSelected() {
    calls << QStringLiteral("playSelected");
    if (followOperations) {
        MediaState next = state;
        next.wantedPlaying = true;
        change(next);
    }
}

void FakeMediaControl::stop() {
    calls << QStringLiteral("stop");
    if (followOperations) {
        MediaState next = state;
        next.wantedPlaying = false;
        change(next);
    }
}

// Changes the state even with followOperations off.
void FakeMediaControl::setVolume(double volume) {
    calls << QStringLiteral("setVolume ") + QString::number(volume);
    MediaState next = state;
    next.volume = volume;
    change(next);
}

void FakeMediaControl::change(const MediaState& next) {
    state = next;
    if (listener) {
        listener();
    }
}
