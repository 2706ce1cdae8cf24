#pragma once

#include <cstdlib>
#include <string_view>

// The value of an environment variable; empty when it is not set.
inline std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}
