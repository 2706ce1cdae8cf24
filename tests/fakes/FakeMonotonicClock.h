#pragma once

#include "common/MonotonicClock.h"

// Stands still until the test advances it.
class FakeMonotonicClock : public MonotonicClock {
public:
    std::chrono::milliseconds now() const override { return time; }
    void advance(std::chrono::milliseconds by) { time += by; }
    std::chrono::milliseconds time{1'000'000};
};
