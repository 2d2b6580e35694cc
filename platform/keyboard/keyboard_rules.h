#pragma once

// One key press on the user's layout, as a host that sees keys by their
// place (the window, the page) describes it, turned into what it gives: a
// key text, a host action, a digit of an Alt + keypad code, or the text the
// key types. Every such host asks here, once a press; only how it reads
// its own events is its own.

#include <cstdint>
#include <optional>

#include "platform/keyboard/host_action.h"
#include "platform/keyboard/keypad_character_code.h"
#include "platform/keyboard/keys.h"
#include "platform/keyboard/pc_keyboard.h"
#include "platform/keyboard/us_layout.h"

namespace glow {

struct KeyPress {
    // The key's place in the PC keyboard's table, if it has one.
    std::optional<PcKey> pcKey;
    // The key's place among the US layout's typing keys (usKeyAt).
    UsKey usKey;
    // What the key types on the user's layout, in either case, where the
    // host knows it at the press; nothing for keys that type none.
    std::optional<char32_t> character;
    // NumLock as the PC applies it to the keypad, Shift turning it round.
    PcModifiers modifiers;
    bool capsLock = false;
    // AltGr or the like: `character` counts, whatever Ctrl and Alt say.
    bool thirdLevel = false;
    // The system's repeat of a key held down.
    bool held = false;
};

struct PressOutcome {
    enum class Kind : std::uint8_t {
        keyText,      // `text`; an empty one: the key gives nothing
        notOnThePc,   // Ctrl or Alt with a typing key the PC gives nothing for
        typing,       // the key types: the text it sends decides (typedKeyText)
        hostAction,   // the host's own key: `action`, none for a repeat
        keypadDigit,  // a digit of an Alt + keypad code, given when Alt goes up
    };
    Kind kind = Kind::keyText;
    KeyText text;
    std::optional<HostAction> action;
};

// The host's own keys: Ctrl+S and PrtSc save the screen, Alt+Enter toggles
// full screen, Ctrl+O brings back the last kept board, Ctrl+Z undoes, Ctrl+Y
// and Ctrl+Shift+Z redo, Ctrl+P opens the pickers (the glyph picker, pressed
// again the colour picker: Ctrl+P reaches the program in every host, the
// terminal's multiplexers and SSH included, and the browser lets a page
// have it), and Ctrl+D turns the board in words on and off (D for
// describe; like Ctrl+P it reaches every host, where Ctrl+W or Ctrl+T would
// close or open a browser's tab). `key`: the pressed key's place in the PC keyboard's table, if it
// has one; `commandCharacter`: what a typing key stands for with Ctrl
// (commandCharacterOfKey). A host acts once a press: the repeats of a held
// key give nothing, neither a key text.
std::optional<HostAction> hostActionOfPress(std::optional<PcKey> key, char commandCharacter,
                                            PcModifiers modifiers);

// The key text of a press by the PC keyboard's rules, or nullopt when the
// key types: its meaning is the text the host sends with it. Modifiers rank
// as on the PC: Alt before Ctrl before Shift. May be an extended key the
// program is not given (isReportedKey); hosts pass it on all the same.
std::optional<KeyText> keyTextOfPress(const KeyPress& press);

// The key text of `character`, typed by `press`: its code page 437 code, or
// the US layout's character at the key's place where the code page lacks it
// (codeOfTypedKey); empty when neither has one.
KeyText typedKeyText(const KeyPress& press, char32_t character);

// A host's keyboard: the rules above with what they remember between
// presses (the digits of an Alt + keypad code).
class PcKeyboard {
public:
    PressOutcome press(const KeyPress& press);
    // An Alt key went up and none is down now: the key text of the code
    // typed on the keypad, empty when there is none.
    KeyText altReleased();
    // The keyboard went to another window: the digits typed so far are lost.
    void keyboardLeft() { altCode_.drop(); }

private:
    KeypadCharacterCode altCode_;
};

}  // namespace glow
