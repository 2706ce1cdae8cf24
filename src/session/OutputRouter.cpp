/*
 * Turns the output preferences into a target for the player and reports which output is in use.
 * choose() only writes the preference; its change signal leads through follow() to the policy,
 * whose answer apply() carries out. tick() feeds the policy the player's status, and its steps
 * take the same way.
 */
#include "session/OutputRouter.h"

#include "common/MonotonicClock.h"
#include "config/Preferences.h"

OutputRouter::OutputRouter(AudioOutputs* outputs, Preferences& preferences,
                           const MonotonicClock& clock, QObject* parent)
    : QObject(parent), m_outputs(outputs), m_preferences(preferences), m_clock(clock) {
    connect(&m_preferences, &Preferences::changed, this, &OutputRouter::follow);
    follow();
}

OutputTarget OutputRouter::targetFromPreferences() const {
    const Preferences::Values& v = m_preferences.values();
    OutputTarget target;
    // An unknown word in the preferences counts as the local output.
    target.kind = outputKindFromWord(v.outputKind).value_or(OutputKind::Local);
    if (m_outputs == nullptr) {
        target.kind = OutputKind::Local;
    }
    // Host, port and format are filled in for Snapcast only, so editing them while the local
    // output is chosen leaves the target equal and follow() does nothing.
    if (target.kind == OutputKind::Snapcast) {
        target.host = v.snapcastHost;
        target.port = v.snapcastPort;
        target.format = parseSampleFormat(v.snapcastFormat).value_or(SampleFormat{});
    }
    return target;
}

void OutputRouter::follow() {
    const OutputTarget target = targetFromPreferences();
    if (target == m_target) {
        return;
    }
    // Stored first, since apply() hands m_target to the player and names its host in the message.
    m_target = target;
    apply(m_policy.choose(target.kind, m_clock.now()));
}

void OutputRouter::choose(OutputKind kind) {
    m_preferences.setOutputKind(outputKindWord(kind));
}

void OutputRouter::tick() {
    if (m_outputs != nullptr) {
        apply(m_policy.seen(m_outputs->outputStatus(), m_clock.now()));
    }
}

void OutputRouter::apply(OutputPolicy::Step step) {
    if (m_outputs != nullptr) {
        switch (step.action) {
            case OutputPolicy::Action::UseLocal:
                m_outputs->useOutput(OutputTarget{});
                break;
            case OutputPolicy::Action::TryChosen:
                m_outputs->useOutput(m_target);
                break;
            case OutputPolicy::Action::None:
                break;
        }
    }
    // Runs for Action::None as well, because the status can change without a step of the policy.
    updateShown();
    if (step.announce) {
        Q_EMIT fellBack(
            tr("The Snapcast server at %1:%2 cannot be reached; playing on this computer.")
                .arg(m_target.host)
                .arg(m_target.port));
    }
}

void OutputRouter::updateShown() {
    const bool remote =
        m_outputs != nullptr && m_outputs->outputStatus() == AudioOutputs::Status::Remote;
    const QString shown = remote ? QStringLiteral("Snapcast (%1)").arg(m_target.host) : QString();
    if (shown != m_shown) {
        m_shown = shown;
        Q_EMIT shownOutputChanged();
    }
}
