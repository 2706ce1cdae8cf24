#pragma once

#include <QObject>

class MediaPlayer;
class Preferences;

// The one volume of the program, in percent of the slider's scale: the
// user's volume, kept in the preferences, and the output the player has now.
// The two differ only while a fade or a ramp drives the output; such an
// output is never stored. The player turns the percentage into its gain
// along a cubic curve, so equal steps sound equal. A failing player call
// throws PlayerError out of the setter, after the values are taken. Lives on
// the user-interface thread.
class VolumeControl : public QObject {
    Q_OBJECT
public:
    static constexpr int kStep = 5;

    VolumeControl(MediaPlayer& player, Preferences& preferences, QObject* parent = nullptr);

    // The stored volume and the one playing now, 0 to 100.
    int volume() const { return m_volume; }
    int output() const { return m_output; }

    // Hands the stored volume to the player, as the program starts.
    void apply();
    // The user's choice: stored, applied, and any temporary output ends.
    void setVolume(int percent);
    void step(int steps) { setVolume(m_volume + steps * kStep); }
    // A temporary output that is not stored.
    void setOutput(int percent);
    // Back from a temporary output to the stored volume.
    void restore() { setOutput(m_volume); }

Q_SIGNALS:
    // volume() or output() changed.
    void changed();
    // The user set the volume, here or in the preferences file.
    void userChanged();

private:
    void stored();

    MediaPlayer& m_player;
    Preferences& m_preferences;
    int m_volume;
    int m_output;
};
