#include "platform/boards/kept_time.h"

#include <array>
#include <string_view>

namespace glow {
namespace {

// The C locale's month names, as strftime's %b gives them. (The browser's C
// library does strftime in a large piece of script.)
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string twoDigits(int value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::tm localTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

}  // namespace

std::string keptTimeText(std::time_t when, std::time_t now) {
    const std::tm local = localTime(when);
    std::string text = std::to_string(local.tm_mday) + " " +
                       std::string(kMonths.at(static_cast<std::size_t>(local.tm_mon))) + " ";
    if (local.tm_year != localTime(now).tm_year) text += std::to_string(local.tm_year + 1900) + " ";
    return text + twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min);
}

std::string keptTimeText(std::time_t when) { return keptTimeText(when, std::time(nullptr)); }

}  // namespace glow
