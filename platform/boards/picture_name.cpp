#include "platform/boards/picture_name.h"

namespace glow {

namespace {

// `value` in `width` digits, with leading zeros. (strftime would do it, but
// the browser's C library does strftime in a large piece of script.)
std::string zeroPadded(int value, std::size_t width) {
    const std::string digits = std::to_string(value);
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

}  // namespace

std::string pictureFileName(const std::tm& localTime, std::uint64_t attempt) {
    const std::string stamp = zeroPadded(localTime.tm_year + 1900, 4) + zeroPadded(localTime.tm_mon + 1, 2) +
                              zeroPadded(localTime.tm_mday, 2) + "-" + zeroPadded(localTime.tm_hour, 2) +
                              zeroPadded(localTime.tm_min, 2) + zeroPadded(localTime.tm_sec, 2);
    std::string name = "glowmarquint-" + stamp;
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name + ".png";
}

}  // namespace glow
