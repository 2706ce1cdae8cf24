#pragma once

#include "playback/AudioOutputs.h"
#include "playback/OutputPolicy.h"

#include <QObject>
#include <QString>

class MonotonicClock;
class Preferences;

// Takes the output chosen in orvanta.conf to the player and keeps to the
// rules of OutputPolicy: this computer stands in for an output that is lost,
// once said, and the chosen one is tried again while it does. The choice is
// followed whether it is made in the menus or in the file. Lives on the
// user-interface thread; tick() runs once per timer tick, after the player's
// refresh().
class OutputRouter : public QObject {
    Q_OBJECT
public:
    // outputs may be null: the player plays only here.
    OutputRouter(AudioOutputs* outputs, Preferences& preferences, const MonotonicClock& clock,
                 QObject* parent = nullptr);

    void tick();
    // Kept in orvanta.conf, and followed at once.
    void choose(OutputKind kind);
    OutputKind chosen() const { return m_policy.chosen(); }
    // What plays the audio when it is not this computer, as the window and
    // the tooltip name it ("Snapcast (kitchen)"); empty for this computer.
    QString shownOutput() const { return m_shown; }

Q_SIGNALS:
    void shownOutputChanged();
    // This computer stands in for the chosen output, for reason.
    void fellBack(const QString& text);

private:
    OutputTarget targetFromPreferences() const;
    void follow();
    void apply(OutputPolicy::Step step);
    void updateShown();

    AudioOutputs* m_outputs;
    Preferences& m_preferences;
    const MonotonicClock& m_clock;
    OutputPolicy m_policy;
    OutputTarget m_target;
    QString m_shown;
};
