#include "platform/hosts/terminal/terminfo.h"

// term.h defines a macro for every capability name (columns, lines...):
// it stays in this file.
#include <term.h>

#include <cstdint>

namespace glow {
namespace {

// tigetstr's answer for a string capability that is there: neither null
// (absent or cancelled) nor (char*)-1 (no string capability of that name).
bool isString(const char* value) { return value != nullptr && reinterpret_cast<std::intptr_t>(value) != -1; }

}  // namespace

TerminfoTraits terminfoTraitsOf(const std::string& term) {
    // ncurses refuses paths itself; a name that could be one is not asked.
    if (term.empty() || term.find('/') != std::string::npos || term == "." || term == "..") return {};
    TERMINAL* const previous = cur_term;
    int status = 0;
    // No terminal descriptor: only the entry is read, nothing is written.
    if (setupterm(term.c_str(), -1, &status) != 0) {
        set_curterm(previous);
        return {};
    }
    TerminfoTraits traits;
    traits.known = true;
    traits.positionsCursor = isString(tigetstr("cup"));
    // RGB may be a flag, a number (bits a colour) or a string (bits of each).
    traits.directColour =
        tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || isString(tigetstr("RGB")) || tigetflag("Tc") > 0;
    traits.colours = tigetnum("colors") >= 0 ? tigetnum("colors") : -1;
    TERMINAL* const entry = set_curterm(previous);
    del_curterm(entry);
    return traits;
}

}  // namespace glow
