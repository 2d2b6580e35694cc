#pragma once

// Reads what the terminal host needs from the compiled terminfo entry of a
// terminal: whether it places the cursor (cup) and whether it shows 24-bit
// colour (the RGB capability, or tmux's Tc). The compiled format is the one
// term(5) describes, with 16- or 32-bit numbers and ncurses' extended
// capabilities; entries are found where ncurses looks for them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glow {

struct TerminfoTraits {
    bool known = false;            // TERM has an entry
    bool positionsCursor = false;  // cup
    bool directColour = false;     // RGB, or tmux's Tc
};

// The traits in a compiled entry, nothing when `entry` is none.
std::optional<TerminfoTraits> terminfoTraitsOfEntry(std::string_view entry);

// The variables that say where entries are.
struct TerminfoPlaces {
    std::string terminfo;      // TERMINFO
    std::string home;          // HOME
    std::string terminfoDirs;  // TERMINFO_DIRS, ':' between folders
    static TerminfoPlaces ofThisProcess();
};

// The files that may hold the entry of `term`, in the order ncurses tries
// them. None for a name that is no plain file name.
std::vector<std::string> terminfoFilesOf(const std::string& term, const TerminfoPlaces& places);

// The traits of the first of those files that holds an entry.
TerminfoTraits terminfoTraitsOf(const std::string& term, const TerminfoPlaces& places);

}  // namespace glow
