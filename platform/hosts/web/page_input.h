#pragma once

// The page's input events turned into key texts and host actions. Works on
// the events' fields alone (no browser call), so it runs in native tests.
//
// Supports: KeyboardEvent's key and code as the PC keyboard reports them:
// characters from `key` in code page 437 on any layout (AltGr and dead keys
// as the browser composes them), the key's place on the US layout where the
// layout types letters the editor's keys would not reach (Cyrillic, Greek); Escape, Backspace, Tab,
// Enter, the cursor, keypad and function keys from `code` with Shift, Ctrl
// and Alt; Ctrl and Alt with the typing keys by their place; NumLock as the
// browser applies it; Alt with keypad digits entering a character code;
// Ctrl+S (and PrtSc) saving the screen, Alt+Enter toggling full screen, once
// a press. The Gamepad API's standard mapping (buttons by index, the left
// stick and the triggers), which the on-screen pad presses too.
// Does not support: keys with Cmd or the Windows key (Meta), which stay the
// browser's and the system's; text from input methods (IME) and virtual
// keyboards that send no key values.

#include <optional>
#include <string_view>

#include "platform/input_queue.h"
#include "platform/keyboard/game_pad.h"
#include "platform/keyboard/keyboard_rules.h"
#include "platform/keyboard/keys.h"

namespace glow {

// The fields of a KeyboardEvent that the translation reads.
struct KeyboardEventFields {
    std::string_view key;   // UTF-8: the character typed, or the key's name
    std::string_view code;  // the key's place ("KeyA", "Numpad8", "F1")
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool altGraph = false;
    bool meta = false;
    bool capsLock = false;
    bool repeat = false;  // held down: the system's key repeat
};

class KeyboardTranslator {
public:
    // Queues what a key press gives. Returns whether the page takes the key,
    // so that the browser does nothing with it: every key that gives a key
    // text or a host action, or types nothing the code page has, and the
    // modifier keys alone.
    bool keyDown(const KeyboardEventFields& event, InputQueue& queue);
    // Alt going up ends a character code typed on the keypad.
    bool keyUp(const KeyboardEventFields& event, InputQueue& queue);
    // The page lost the keyboard: keys held now are let go unseen.
    void focusLost();

private:
    PcKeyboard keyboard_;
};

// F6 and Shift+F6, which move the keyboard from the picture to the page's
// tools: Tab and Shift+Tab are the editor's keys, and F6 is the browsers'
// key for the next pane. With Ctrl or Alt it stays the editor's.
bool leavesThePicture(const KeyboardEventFields& event);

// The trigger of a standard button index (6, 7), if it is one.
std::optional<PadAxis> triggerOfStandardIndex(int index);

// A press of a button of the Gamepad API's standard mapping (PadButton
// numbers them) as a key text. A trigger pressed as a button
// (the on-screen pad's - and +) gives the key of its full travel.
KeyText keyTextOfStandardButton(int index);

}  // namespace glow
