#pragma once

// The terminal's modes while the editor runs, and giving them back as they
// were found.
//
// Set at the start: the terminal's title kept (the drawing puts the
// program's in its place), the alternate screen, no cursor, no line wrap,
// every other kind of mouse reporting off (an earlier program may have left
// one on) and the pointer's presses, releases and drags reported in the SGR
// encoding, pastes marked as such, and keys in the kitty keyboard protocol's
// unambiguous form where the terminal has it.
// Terminals ignore what they do not know. At the end, and before a stop, the
// cursor and line wrap as the terminal said they were (DECRQM), or on where
// it did not say, as they are by default; every kind of mouse reporting off.

#include <optional>
#include <string>
#include <string_view>

namespace glow {

// The private modes asked for at the start (CSI ? mode $ p).
constexpr int kCursorMode = 25;
constexpr int kAutowrapMode = 7;
// Set, the pointer is reported in pixels rather than cells (SGR-pixels).
constexpr int kPixelPointerMode = 1016;

// The modes as the terminal had them before the start; nothing where it
// did not say.
struct ModesFound {
    std::optional<bool> cursorShown;
    std::optional<bool> autowrap;
    bool operator==(const ModesFound&) const = default;
};

// The pointer as the editor reads it, every other kind of mouse reporting
// off first; and all of them off.
std::string_view pointerReportingOn();
std::string_view pointerReportingOff();

// With the pointer's reporting on where `pointer` says so, every kind of it
// off where not.
std::string enterSequence(bool pointer);
// Back after a stop from outside: what the shell may have changed meanwhile.
std::string resumeSequence(bool pointer);
// Undoes the start's modes, giving back those found, and ends an update that
// was cut short. The drawing is cleared first, for terminals without an
// alternate screen.
std::string leaveSequence(const ModesFound& found);

}  // namespace glow
