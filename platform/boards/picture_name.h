#pragma once

// The name every host gives a picture of the screen that the user saves.

#include <cstdint>
#include <ctime>
#include <string>

namespace glow {

// glowmarquint-YYYYMMDD-HHMMSS.png, with "-2", "-3"... before the extension
// for the second and later picture of the same second.
std::string pictureFileName(const std::tm& localTime, std::uint64_t attempt = 1);

}  // namespace glow
