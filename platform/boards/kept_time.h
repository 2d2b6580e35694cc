#pragma once

// How the hosts name the time a board was kept, in their notices: the same
// words in the window, the terminal and the page.

#include <ctime>
#include <string>

namespace glow {

// "21 Dec 14:32" in local time, and with the year where that is not the
// year of `now`: "31 Dec 2099 23:59", so that a board kept by a clock that
// was off does not pass for one of today.
std::string keptTimeText(std::time_t when, std::time_t now);
std::string keptTimeText(std::time_t when);

}  // namespace glow
