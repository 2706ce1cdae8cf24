#pragma once

#include <chrono>
#include <cstdint>

// The current time, in seconds since the epoch. Tests replace it to set the
// clock, including times that cannot be converted to local time.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual std::int64_t now() = 0;
    // The same time to the system clock's resolution, for comparing with file
    // times; a clock that only keeps seconds gives the whole second.
    virtual std::chrono::system_clock::time_point exactNow() {
        return std::chrono::system_clock::time_point(std::chrono::seconds(now()));
    }
};

class SystemTimeSource final : public TimeSource {
public:
    std::int64_t now() override;
    std::chrono::system_clock::time_point exactNow() override;
};
