#pragma once

// What a game pad's buttons and sticks press, for every host that reads one:
// the keys of the title screen's legend on a standard pad's layout. The
// on-screen pad of touch screens presses the same legend buttons.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/keyboard/keys.h"

namespace glow {

// The controls of a standard pad (the Xbox layout's names), numbered as the
// Gamepad API's standard mapping numbers its buttons: the triggers are
// buttons 6 and 7 there, the guide button 16.
enum class PadButton : std::uint8_t {
    a,
    b,
    x,
    y,
    leftShoulder,
    rightShoulder,
    leftTrigger,
    rightTrigger,
    back,
    start,
    leftStick,
    rightStick,
    dpadUp,
    dpadDown,
    dpadLeft,
    dpadRight,
    guide,
    other,  // a button the standard mapping does not have
};

// One control of the legend: the key it presses. The window's controller,
// the page's game pads and on-screen pad follow this table, and tests hold
// the page's on-screen pad and the manual page to it. Controls it leaves
// out press nothing.
struct PadLegendRow {
    PadButton button;
    std::string_view name;     // the control, as the manual page names it
    std::string_view keyName;  // the key it presses, as the manual page names it
    bool extended;             // the key text: NUL and `code`, else `code` alone
    std::uint8_t code;
    std::string_view action;  // what the key does in the editor, as the page's pad names it
    KeyText keyText() const { return extended ? extendedKey(code) : characterKey(code); }
};

// clang-format off
inline constexpr std::array<PadLegendRow, 14> kPadLegend = {{
    {PadButton::dpadUp,        "D-pad up",       "Up",     true,  scan::kUp,  "move the cursor up"},
    {PadButton::dpadDown,      "D-pad down",     "Down",   true,  scan::kDown, "move the cursor down"},
    {PadButton::dpadLeft,      "D-pad left",     "Left",   true,  scan::kLeft, "move the cursor left"},
    {PadButton::dpadRight,     "D-pad right",    "Right",  true,  scan::kRight, "move the cursor right"},
    {PadButton::a,             "A",              "A",      false, 'A',        "copy the cell"},
    {PadButton::b,             "B",              "B",      false, 'B',        "paste"},
    {PadButton::x,             "X",              "X",      false, 'X',        "blank the board"},
    {PadButton::y,             "Y",              "F1",     true,  scan::kF1,  "nothing"},  // matches no command
    {PadButton::leftShoulder,  "left shoulder",  "L",      false, 'L',        "previous character"},
    {PadButton::rightShoulder, "right shoulder", "R",      false, 'R',        "next character"},
    {PadButton::leftTrigger,   "left trigger",   "-",      false, '-',        "colour down"},
    {PadButton::rightTrigger,  "right trigger",  "+",      false, '+',        "colour up"},
    {PadButton::start,         "Start",          "Escape", false, 27,         "quit"},
    {PadButton::back,          "Back (Select)",  "Space",  false, ' ',        "view the output"},
}};
// clang-format on

// The axes that press keys. A stick's travel runs from -1 (left, up) to 1
// (right, down); a trigger's from 0 to 1.
enum class PadAxis { leftStickX, leftStickY, leftTrigger, rightTrigger };

// The key text of a pad button; empty for buttons without one.
KeyText keyTextOfPadButton(PadButton button);

// Turns the travel of sticks and triggers into key presses: an axis end
// counts as pressed beyond half its travel and as let go below a quarter, so
// that a resting stick that wobbles gives no keys. Pads are told apart by a
// number of the host's choosing.
class PadAxisKeys {
public:
    // The key pressed by this movement, if an end of the axis was pressed.
    std::optional<KeyText> move(int pad, PadAxis axis, float travel);
    // Forgets what a pad that went away held.
    void forget(int pad);

private:
    std::map<std::pair<int, int>, bool> held_;  // by pad and axis end
};

}  // namespace glow
