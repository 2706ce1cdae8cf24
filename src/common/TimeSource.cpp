/*
 * Reads the system clock, in whole seconds or at its full resolution.
 */
#include "common/TimeSource.h"

#include <ctime>

std::int64_t SystemTimeSource::now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::chrono::system_clock::time_point SystemTimeSource::exactNow() {
    return std::chrono::system_clock::now();
}
