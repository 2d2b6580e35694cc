#include "platform/boards/kept_time.h"

#include <array>

namespace glow {
namespace {

std::tm localTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

}  // namespace

std::string keptTimeText(std::time_t when, std::time_t now) {
    const std::tm local = localTime(when);
    const bool thisYear = local.tm_year == localTime(now).tm_year;
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), thisYear ? "%b %H:%M" : "%b %Y %H:%M", &local);
    return std::to_string(local.tm_mday) + " " + text.data();
}

std::string keptTimeText(std::time_t when) { return keptTimeText(when, std::time(nullptr)); }

}  // namespace glow
