#include "platform/boards/picture_name.h"

#include <array>

namespace glow {

std::string pictureFileName(const std::tm& localTime, std::uint64_t attempt) {
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &localTime);
    std::string name = std::string("glowmarquint-") + stamp.data();
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name + ".png";
}

}  // namespace glow
