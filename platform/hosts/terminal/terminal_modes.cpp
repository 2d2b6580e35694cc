#include "platform/hosts/terminal/terminal_modes.h"

namespace glow {
namespace {

// X10, normal, highlight, button-event and any-event tracking, then the
// UTF-8, SGR, urxvt and SGR-pixels encodings.
constexpr std::string_view kMouseOff =
    "\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?1016l";

constexpr std::string_view kEnter = "\x1b[22;0t\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?2004h\x1b[>1u";

std::string privateMode(int mode, bool set) { return "\x1b[?" + std::to_string(mode) + (set ? "h" : "l"); }

}  // namespace

std::string_view enterSequence() {
    static const std::string kSequence = std::string(kEnter) + std::string(kMouseOff);
    return kSequence;
}

std::string_view resumeSequence() { return "\x1b[?25l\x1b[?7l\x1b[?2004h"; }

std::string leaveSequence(const ModesFound& found) {
    return std::string("\x1b[<u\x1b[?2004l\x1b[?2026l") + std::string(kMouseOff) + "\x1b[0m\x1b[H\x1b[2J" +
           privateMode(kAutowrapMode, found.autowrap.value_or(true)) + "\x1b[?1049l" +
           privateMode(kCursorMode, found.cursorShown.value_or(true)) + "\x1b[23;0t";
}

}  // namespace glow
