#pragma once

// What the terminal host needs from a terminal's terminfo entry, as ncurses'
// libtinfo reads it (from TERMINFO, ~/.terminfo, TERMINFO_DIRS and the
// system's folders): whether it places the cursor (cup), whether it shows
// 24-bit colour (RGB, or tmux's Tc) and how many colours it has.

#include <string>

namespace glow {

struct TerminfoTraits {
    bool known = false;            // TERM has an entry
    bool positionsCursor = false;  // cup
    bool directColour = false;     // RGB, or tmux's Tc
    int colours = -1;              // colors; -1 where the entry gives none
};

// The traits of the entry of `term`; not known for a name with no entry or
// one that is no plain file name.
TerminfoTraits terminfoTraitsOf(const std::string& term);

}  // namespace glow
