#pragma once

// Writing replay scripts: the lines that a reader of the same format takes
// back as the same keys at the same times.

#include <cstdint>
#include <string>

#include "platform/boards/gesture.h"
#include "platform/keyboard/keys.h"

namespace glow {

// The token of a key command for `key` (non-empty): the character itself
// for printable ASCII, else `byte N` or `ext N`.
std::string scriptTokenOfKey(const KeyText& key);

// "TIME key TOKEN\n".
std::string scriptKeyLine(std::int64_t atHundredths, const KeyText& key);

// "TIME click C R\n", "TIME drag C R C R ...\n", "TIME pick glyph N\n",
// "TIME undo\n"...: the gesture's line, which a replay performs as the host
// did; for an opened board, "TIME board DATA\n", the board chunk's data in
// hexadecimal. A drag that goes on from the entry before is written as a
// drag of its own.
std::string scriptGestureLine(std::int64_t atHundredths, const Gesture& gesture);

// "clock HH:MM:SS.hh\n" for the time of day at time 0.
std::string scriptClockLine(int startOfDayHundredths);

}  // namespace glow
