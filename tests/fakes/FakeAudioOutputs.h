#pragma once

#include "playback/AudioOutputs.h"

#include <vector>

// A player's outputs that reach another output when the test says it is
// reachable, and record every target asked for.
class FakeAudioOutputs : public AudioOutputs {
public:
    void useOutput(const OutputTarget& target) override {
        used.push_back(target);
        status = target.kind == OutputKind::Local ? Status::Local
                 : reachable                      ? Status::Remote
                                                  : Status::Lost;
    }
    Status outputStatus() const override { return status; }

    std::vector<OutputTarget> used;
    bool reachable = true;
    Status status = Status::Local;
};
