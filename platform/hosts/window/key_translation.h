#pragma once

// SDL's keyboard, text and game controller events turned into the key texts
// of the PC keyboard. Works on the events alone (no SDL call), so it runs
// without a display.
//
// Supports: characters from the host's text input in code page 437 (any
// layout, dead keys, AltGr), and where a layout types a character the code
// page lacks (Cyrillic, Greek...), the key's character on the US layout;
// the PC's control characters and extended keys with their Shift, Ctrl and
// Alt forms (the table of platform/keyboard/pc_keyboard.h, also for the codes the program is
// not given: Platform::pollKey drops those); NumLock on the keypad; Alt with
// keypad digits entering a character code when Alt goes up in the window;
// the host's own keys (Ctrl+S and PrtSc save a picture, Alt+Enter toggles
// full screen), once a press; key repeat as the desktop sends it for the
// program's keys; a Ctrl that SDL reports as held when the text sent with the
// press shows it was up; a game controller's buttons, D-pad, left stick and
// triggers.
// Does not support: repeat of held controller buttons.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/input_queue.h"
#include "platform/keyboard/game_pad.h"
#include "platform/keyboard/keyboard_rules.h"
#include "platform/keyboard/keys.h"

namespace glow {

// The key text of a key press by the PC keyboard's rules, or nullopt when
// the key is one that types: its meaning is the text the host sends with
// it. An empty text: the key gives nothing. Modifiers rank as on the PC: Alt
// before Ctrl before Shift.
std::optional<KeyText> keyTextOfPress(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers);

// The key text of a game controller button, empty for buttons without one.
KeyText keyTextOfControllerButton(std::uint8_t button);

class KeyTranslator {
public:
    // Feeds one event in arrival order; the key texts and host actions it
    // gives go into `queue`.
    void feed(const SDL_Event& event, InputQueue& queue);
    // Call when the events at hand are used up: a key press whose meaning
    // waits for the text sent with it is settled as if none came.
    void finishBatch(InputQueue& queue);
    // The keyboard went to another window or client, as SDL may tell late
    // or not at all: a code typed with Alt so far is dropped.
    void keyboardLeft();

private:
    // What becomes of text input right after a key press: a press that gave
    // its own key text owns the text sent with it, which then gives nothing.
    enum class NextText { typed, owned };

    // A press with the right Alt key alone: AltGr on many layouts, where its
    // text counts, a plain Alt on others.
    struct RightAltPress {
        KeyText altMeaning;
        char32_t plainCharacter;
    };

    // A typing key pressed with Ctrl. SDL on X11 may report Ctrl still
    // held after missing its release (keys typed within one millisecond);
    // a text sent with the press is then the proof that it was not.
    struct CtrlPress {
        KeyText meaning;
        std::optional<HostAction> action;
    };

    // `held`: the press repeats a key held down.
    void onKeyDown(const SDL_KeyboardEvent& event, bool held, InputQueue& queue);
    void onKeyUp(const SDL_Keysym& key);
    void giveEnteredAltCode(InputQueue& queue);
    void onText(std::string_view utf8, InputQueue& queue);
    void onControllerAxis(const SDL_ControllerAxisEvent& motion, InputQueue& queue);
    void settleRightAltPress(InputQueue& queue);
    void settleCtrlPress(InputQueue& queue);

    NextText nextText_ = NextText::typed;
    std::optional<RightAltPress> rightAltPress_;
    std::optional<CtrlPress> ctrlPress_;
    PcKeyboard keyboard_;
    // A code entered by an Alt release: given before the next key or at the
    // end of the batch, dropped when the window loses the focus first.
    std::optional<KeyText> enteredAltCode_;
    // The key pressed last, when it types: where the layout types a
    // character code page 437 lacks, the key's place decides.
    std::optional<KeyPress> typingKey_;
    SDL_Scancode lastPressed_ = SDL_SCANCODE_UNKNOWN;  // with no key event since
    PadAxisKeys axisKeys_;
};

}  // namespace glow
