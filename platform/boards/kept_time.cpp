#include "platform/boards/kept_time.h"

#include <array>

namespace glow {

std::string keptTimeText(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%b %H:%M", &local);
    return std::to_string(local.tm_mday) + " " + text.data();
}

}  // namespace glow
