#pragma once

#include <cstdint>

// The current time, in seconds since the epoch. Tests replace it to set the
// clock, including times that cannot be converted to local time.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual std::int64_t now() = 0;
};

class SystemTimeSource final : public TimeSource {
public:
    std::int64_t now() override;
};
