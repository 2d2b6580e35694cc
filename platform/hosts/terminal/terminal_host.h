#pragma once

// The terminal host: the screen's 40 x 25 text cells in a terminal, keys from
// the bytes it sends, over SSH too.
//
// Supports: 24-bit colour where COLORTERM says so, else the nearest xterm
// colours; the alternate screen, given back at the end together with the
// cursor, the attributes and the terminal's modes; raw input (Ctrl+C, Ctrl+Z,
// Ctrl+S and Ctrl+Q are keys); the cursor, editing and function keys with
// their modifiers, Alt as an ESC prefix, the kitty keyboard protocol; resizing;
// stopping by SIGINT, SIGTERM, SIGHUP or SIGQUIT (exit 128 + the signal),
// suspending by SIGTSTP; the end of input (exit 0); restoring the terminal
// after a crash as far as a signal handler can.
// Does not: use terminfo (every terminal of today speaks these sequences),
// show anything in a terminal narrower than 40 or lower than 25 cells but a
// request to enlarge it, or draw pixels finer than a cell.

#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/hosts/terminal/terminal_traits.h"

namespace glow {

// A host on the terminal of standard input and output. Returns nullptr, with
// the reason in `whyNot`, when they are no terminal.
std::unique_ptr<Host> makeTerminalHost(std::string& whyNot);

// The same on other descriptors (`inputFd` and `outputFd` may be the same),
// with `environment` in place of the process's own.
std::unique_ptr<Host> makeTerminalHostOn(int inputFd, int outputFd, const TerminalEnvironment& environment,
                                         std::string& whyNot);

}  // namespace glow
