#pragma once

#include <chrono>

// A clock that only goes forward, for waits and back-offs; tests replace it
// with one they advance by hand.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::milliseconds now() const = 0;
};

class SteadyMonotonicClock final : public MonotonicClock {
public:
    std::chrono::milliseconds now() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};
