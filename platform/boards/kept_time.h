#pragma once

// How the hosts name the time a board was kept, in their notices: the same
// words in the window, the terminal and the page.

#include <ctime>
#include <string>

namespace glow {

// "21 Dec 14:32", in local time.
std::string keptTimeText(std::time_t when);

}  // namespace glow
