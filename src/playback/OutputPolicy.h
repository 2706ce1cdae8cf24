#pragma once

#include "playback/AudioOutputs.h"

#include <chrono>

// The rules of the output choice, as a pure state machine over a clock the
// caller hands in:
//
//   - Choosing an output tries it at once; this computer always works.
//   - An output that cannot be reached, or drops, gives way to this computer,
//     and that is announced once; failed retries are not announced again,
//     but a loss after the output has played once more is.
//   - While this computer stands in, the chosen output is tried again every
//     kRetry.
class OutputPolicy {
public:
    static constexpr std::chrono::milliseconds kRetry{30'000};

    enum class Action { None, UseLocal, TryChosen };
    struct Step {
        Action action = Action::None;
        bool announce = false;  // say once that this computer stands in
        bool operator==(const Step&) const = default;
    };

    Step choose(OutputKind kind, std::chrono::milliseconds now);
    // What the player said after its latest refresh.
    Step seen(AudioOutputs::Status status, std::chrono::milliseconds now);

    OutputKind chosen() const { return m_chosen; }
    // This computer plays in place of the chosen output.
    bool standingIn() const { return m_standingIn; }

private:
    OutputKind m_chosen = OutputKind::Local;
    bool m_trying = false;
    bool m_standingIn = false;
    bool m_announced = false;
    std::chrono::milliseconds m_retryAt{0};
};
