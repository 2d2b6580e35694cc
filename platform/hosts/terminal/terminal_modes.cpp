#include "platform/hosts/terminal/terminal_modes.h"

namespace glow {
namespace {

// X10, normal, highlight, button-event and any-event tracking, then the
// UTF-8, SGR, urxvt and SGR-pixels encodings.
constexpr std::string_view kMouseOff =
    "\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?1016l";

constexpr std::string_view kEnter = "\x1b[22;0t\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?2004h\x1b[>1u";
// Presses, releases and moves with a button held (button-event tracking),
// reported in the SGR encoding, whose numbers have no upper limit and whose
// releases name their button. Set after every kind is turned off, so that
// no other encoding an earlier program chose stays in force.
constexpr std::string_view kMouseOn = "\x1b[?1002h\x1b[?1006h";

std::string privateMode(int mode, bool set) { return "\x1b[?" + std::to_string(mode) + (set ? "h" : "l"); }

}  // namespace

std::string_view pointerReportingOn() {
    static const std::string kSequence = std::string(kMouseOff) + std::string(kMouseOn);
    return kSequence;
}

std::string_view pointerReportingOff() { return kMouseOff; }

std::string enterSequence(bool pointer) {
    return std::string(kEnter) + std::string(pointer ? pointerReportingOn() : pointerReportingOff());
}

std::string resumeSequence(bool pointer) {
    return "\x1b[?25l\x1b[?7l\x1b[?2004h" +
           std::string(pointer ? pointerReportingOn() : pointerReportingOff());
}

std::string leaveSequence(const ModesFound& found) {
    return std::string("\x1b[<u\x1b[?2004l\x1b[?2026l") + std::string(kMouseOff) + "\x1b[0m\x1b[H\x1b[2J" +
           privateMode(kAutowrapMode, found.autowrap.value_or(true)) + "\x1b[?1049l" +
           privateMode(kCursorMode, found.cursorShown.value_or(true)) + "\x1b[23;0t";
}

}  // namespace glow
