#pragma once

// The terminal host: the screen's 40 x 25 text cells in a terminal, keys from
// the bytes it sends, over SSH too.
//
// Supports: 24-bit colour where the terminal says it has it (its answer to a
// query, terminfo, tmux, COLORTERM; not GNU screen), else the nearest of the
// 256, 16 or 8 colours its terminfo entry gives; the code page's characters
// in UTF-8, or ASCII stand-ins where the terminal shows them wider than a
// column, the locale is not UTF-8 or GLOWMARQUINT_ASCII asks for them; the
// alternate screen, given back at the end together with the cursor, the
// attributes, the title and the terminal's modes; raw input (Ctrl+C, Ctrl+Z
// and Ctrl+Q are keys); the cursor, editing, function and keypad keys with
// their modifiers, Alt as an ESC prefix, a sequence split by a slow link (its
// bytes up to 300 ms apart; hence Escape alone counts after a 400 ms pause),
// the kitty keyboard protocol (Escape at once); bracketed paste, whose text
// gives no keys; Ctrl+S to save a picture (the host's, with a notice on a
// status line or in the title) and Ctrl+L to repaint; the pointer (SGR
// mouse reports of presses, releases and drags) over the board's cells, in
// pixels too where the terminal keeps reporting those; the glyph and colour
// pickers beside the drawing or over it (Ctrl+P), undo and redo (Ctrl+U,
// Ctrl+Y), the board in words on a row below the drawing (Ctrl+D); resizing, and a
// terminal of 23 or 24 rows; in one too small, a request for more room while
// keys wait, and Escape three times to quit; stopping by SIGINT, SIGTERM,
// SIGHUP or SIGQUIT (exit 128 + the signal), closing the terminal or the end
// of input (a hangup, 129), suspending by SIGTSTP; giving the terminal back
// before SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGPROF or a
// crash ends the process.
// Does not: use the terminfo entry beyond cup, colors, RGB and Tc (every
// terminal of today speaks the ANSI sequences), or draw pixels finer than a
// cell.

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
