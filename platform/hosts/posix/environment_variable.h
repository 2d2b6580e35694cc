#pragma once

#include <cstdlib>
#include <string>

namespace glow {

// The value of the environment variable `name`; empty where it is not set.
inline std::string environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace glow
