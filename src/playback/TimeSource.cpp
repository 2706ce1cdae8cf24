/*
 * Reads the system's wall clock, which jumps when it is set.
 */
#include "playback/TimeSource.h"

#include <ctime>

std::int64_t SystemTimeSource::now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}
