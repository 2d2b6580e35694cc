#pragma once

// What the terminal can do, decided from what it says of itself: the
// environment, its terminfo entry and its answers to the start-up queries.
// The decisions are pure.

#include <array>
#include <optional>
#include <string>

#include "platform/hosts/terminal/terminal_drawing.h"
#include "platform/hosts/terminal/terminal_modes.h"
#include "platform/hosts/terminal/terminfo.h"

namespace glow {

// The variables that tell of the terminal.
struct TerminalEnvironment {
    std::string term;          // TERM
    std::string colorterm;     // COLORTERM, which SSH does not pass on
    bool inScreen = false;     // STY: inside GNU screen
    bool inTmux = false;       // TMUX: inside tmux
    std::string localeCType;   // LC_ALL, else LC_CTYPE, else LANG
    bool asciiWanted = false;  // GLOWMARQUINT_ASCII set, and not to 0
};

TerminalEnvironment environmentOfThisProcess();

// Whether the editor has the terminal report the pointer. Not in GNU
// screen: while a program there takes the mouse, screen holds a lone ESC
// until the next key comes, so Escape would quit, and close the pickers,
// only with the key after it. Not in the Linux console, which reports none.
bool takesThePointer(const TerminalEnvironment& environment);

// What the terminal answered to the start-up queries; empty where it did
// not answer.
struct TerminalAnswers {
    // Whether the last answer came: then every answer the terminal gives
    // came before it.
    bool complete = false;
    // Whether it kept a 24-bit colour as set (DECRQSS of the colours).
    std::optional<bool> keepsDirectColour;
    // How many columns the probe's two ambiguous-width characters took.
    std::optional<int> probeColumns;
    // The size in cells, as the cursor placed far off reports it.
    std::optional<int> columns, rows;
    // The kitty keyboard protocol's flags in force: 1 where Escape and the
    // keys with Alt or Ctrl come as CSI u sequences, never as a lone ESC.
    std::optional<int> keyboardFlags;
    // The cursor and line wrap as they were before the start.
    ModesFound modes;
    // Whether the pointer is reported in pixels (SGR-pixels) although the
    // start turned that off: a terminal that keeps it on.
    std::optional<bool> pointerInPixels;
    // What it shows for its basic colours 0..15 (OSC 4).
    std::array<std::optional<Rgb8>, 16> basicColours;
};

// Why the editor cannot show its screen in this terminal (TERM=dumb, no
// cursor addressing), or nothing when it can.
std::optional<std::string> whyTerminalUnusable(const TerminalEnvironment& environment,
                                               const TerminfoTraits& terminfo);

// 24-bit colour where the terminal shows it, else as many colours as its
// terminfo entry says it has: 256, 16 or 8.
ColourDepth chooseColourDepth(const TerminalEnvironment& environment, const TerminfoTraits& terminfo,
                              const TerminalAnswers& answers);

// The code page's characters where the locale is UTF-8 and the terminal
// draws them one column wide; ASCII stand-ins where the user asks for them.
GlyphCharacters chooseGlyphCharacters(const TerminalEnvironment& environment, const TerminalAnswers& answers);

// The basic colours as the terminal shows them: as it says where it
// answered, else as the Linux console or xterm shows them.
BasicColours chooseBasicColours(const TerminalEnvironment& environment, const TerminalAnswers& answers);

// All of those.
TerminalLook chooseLook(const TerminalEnvironment& environment, const TerminfoTraits& terminfo,
                        const TerminalAnswers& answers);

}  // namespace glow
