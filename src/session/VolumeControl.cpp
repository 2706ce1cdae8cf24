/*
 * Keeps the user's volume and the player's current output in step. setVolume stores the choice and
 * ends a temporary output, setOutput moves the output alone, and stored picks up changes coming
 * from the preferences; the other two reach the player through setOutput.
 */
#include "session/VolumeControl.h"

#include "config/Preferences.h"
#include "playback/MediaPlayer.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>

VolumeControl::VolumeControl(MediaPlayer& player, Preferences& preferences, QObject* parent)
    : QObject(parent),
      m_player(player),
      m_preferences(preferences),
      m_volume(preferences.volume()),
      m_output(m_volume) {
    connect(&preferences, &Preferences::changed, this, &VolumeControl::stored);
}

void VolumeControl::apply() {
    m_output = m_volume;
    m_player.setVolume(m_output);
}

void VolumeControl::setVolume(int percent) {
    percent = std::clamp(percent, 0, 100);
    // Both must match: with volume 50 faded to 20, choosing 50 again still has to bring the output
    // back to 50.
    if (percent == m_volume && percent == m_output) {
        return;
    }
    // Taken before the write, so the reload it causes finds nothing new.
    m_volume = percent;
    m_preferences.setVolume(percent);
    Q_EMIT userChanged();
    if (m_output != percent) {
        setOutput(percent);
    } else {
        Q_EMIT changed();
    }
}

void VolumeControl::setOutput(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == m_output) {
        return;
    }
    m_output = percent;
    Q_EMIT changed();
    m_player.setVolume(percent);
}

void VolumeControl::stored() {
    const int volume = m_preferences.volume();
    if (volume == m_volume) {
        return;
    }
    m_volume = volume;
    Q_EMIT userChanged();
    Q_EMIT changed();
    // This runs as a slot, and Qt does not support exceptions leaving one, so a failing player
    // call ends here.
    try {
        setOutput(volume);
    } catch (const PlayerError& error) {
        std::fprintf(stderr, "orvanta: player: %s\n", error.what());
    }
}
