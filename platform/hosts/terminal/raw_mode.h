#pragma once

// The terminal modes under which every key reaches the program as it is
// typed, for the terminal host and the key probe.

#include <termios.h>

namespace glow {

// `saved` with no signals from Ctrl+C or Ctrl+Z, no flow control by Ctrl+S
// and Ctrl+Q, no line editing or echo, Enter as CR, and a break ignored.
termios rawModesOf(const termios& saved);

}  // namespace glow
