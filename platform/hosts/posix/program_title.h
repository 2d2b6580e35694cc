#pragma once

// The program's name in the title of its window or terminal.

#include <string>
#include <string_view>

namespace glow {

// The program's name as a window's or terminal's title shows it, followed by
// " - NOTICE" while there is a notice.
std::string programTitle(std::string_view notice = {});

}  // namespace glow
