#pragma once

#include "common/TimeSource.h"

// A clock that stands still until the test sets it.
class FakeTimeSource : public TimeSource {
public:
    std::int64_t now() override { return time; }
    std::int64_t time = 1236416700;  // 7 March 2009, 09:05 UTC
};
