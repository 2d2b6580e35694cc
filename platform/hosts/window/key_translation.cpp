#include "platform/hosts/window/key_translation.h"

#include <array>
#include <utility>

#include "platform/text/codepage437.h"
#include "platform/text/utf8.h"

namespace glow {
namespace {

// The key of the PC keyboard's table at a key's place.
std::optional<PcKey> pcKeyAt(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE: return PcKey::escape;
        case SDL_SCANCODE_BACKSPACE: return PcKey::backspace;
        case SDL_SCANCODE_TAB: return PcKey::tab;
        case SDL_SCANCODE_RETURN: return PcKey::enter;
        case SDL_SCANCODE_UP: return PcKey::up;
        case SDL_SCANCODE_DOWN: return PcKey::down;
        case SDL_SCANCODE_LEFT: return PcKey::left;
        case SDL_SCANCODE_RIGHT: return PcKey::right;
        case SDL_SCANCODE_HOME: return PcKey::home;
        case SDL_SCANCODE_END: return PcKey::end;
        case SDL_SCANCODE_PAGEUP: return PcKey::pageUp;
        case SDL_SCANCODE_PAGEDOWN: return PcKey::pageDown;
        case SDL_SCANCODE_INSERT: return PcKey::insert;
        case SDL_SCANCODE_DELETE: return PcKey::del;
        case SDL_SCANCODE_KP_0: return PcKey::keypad0;
        case SDL_SCANCODE_KP_PERIOD: return PcKey::keypadPoint;
        case SDL_SCANCODE_KP_DIVIDE: return PcKey::keypadSlash;
        case SDL_SCANCODE_KP_MULTIPLY: return PcKey::keypadStar;
        case SDL_SCANCODE_KP_MINUS: return PcKey::keypadMinus;
        case SDL_SCANCODE_KP_PLUS: return PcKey::keypadPlus;
        case SDL_SCANCODE_KP_ENTER: return PcKey::keypadEnter;
        case SDL_SCANCODE_PRINTSCREEN: return PcKey::printScreen;
        case SDL_SCANCODE_PAUSE: return PcKey::pause;
        default: break;
    }
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        return static_cast<PcKey>(static_cast<int>(PcKey::keypad1) + (scancode - SDL_SCANCODE_KP_1));
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return functionKey(scancode - SDL_SCANCODE_F1 + 1);
    }
    return std::nullopt;
}

PcModifiers pcModifiers(std::uint16_t modifiers) {
    return {.shift = (modifiers & KMOD_SHIFT) != 0,
            .ctrl = (modifiers & KMOD_CTRL) != 0,
            .alt = (modifiers & KMOD_ALT) != 0,
            .numLock = (modifiers & KMOD_NUM) != 0};
}

bool isModifierOrLock(SDL_Scancode scancode) {
    return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
           scancode == SDL_SCANCODE_MODE || scancode == SDL_SCANCODE_CAPSLOCK ||
           scancode == SDL_SCANCODE_NUMLOCKCLEAR || scancode == SDL_SCANCODE_SCROLLLOCK;
}

// Ctrl turns these into control codes (Xlib's and xkbcommon's rule), for
// which SDL sends no text; other characters are sent with Ctrl too.
bool ctrlMakesControlCode(char32_t character) {
    return (character >= '@' && character < 0x7f) || character == ' ' ||
           (character >= '2' && character <= '8') || character == '/';
}

// A press as the keyboard rules take it. SDL's key code is the character
// the key types without Shift, for keys that type one; its scan code is the
// key's USB usage.
KeyPress keyPressOf(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers, bool held = false) {
    const bool typesCharacter = keycode > 0 && (keycode & SDLK_SCANCODE_MASK) == 0;
    return {.pcKey = pcKeyAt(scancode),
            .usKey = usKeyAt(static_cast<std::uint16_t>(scancode)),
            .character = typesCharacter ? std::optional(static_cast<char32_t>(keycode)) : std::nullopt,
            .modifiers = pcModifiers(modifiers),
            .capsLock = (modifiers & KMOD_CAPS) != 0,
            .held = held};
}

char32_t lowerAscii(char32_t character) {
    return character >= 'A' && character <= 'Z' ? character + ('a' - 'A') : character;
}

}  // namespace

std::optional<KeyText> keyTextOfPress(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers) {
    if (isModifierOrLock(scancode)) return KeyText();
    return keyTextOfPress(keyPressOf(scancode, keycode, modifiers));
}

KeyText keyTextOfControllerButton(std::uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return keyTextOfPadButton(PadButton::dpadUp);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return keyTextOfPadButton(PadButton::dpadDown);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return keyTextOfPadButton(PadButton::dpadLeft);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return keyTextOfPadButton(PadButton::dpadRight);
        case SDL_CONTROLLER_BUTTON_A: return keyTextOfPadButton(PadButton::a);
        case SDL_CONTROLLER_BUTTON_B: return keyTextOfPadButton(PadButton::b);
        case SDL_CONTROLLER_BUTTON_X: return keyTextOfPadButton(PadButton::x);
        case SDL_CONTROLLER_BUTTON_Y: return keyTextOfPadButton(PadButton::y);
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return keyTextOfPadButton(PadButton::leftShoulder);
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return keyTextOfPadButton(PadButton::rightShoulder);
        case SDL_CONTROLLER_BUTTON_START: return keyTextOfPadButton(PadButton::start);
        case SDL_CONTROLLER_BUTTON_BACK: return keyTextOfPadButton(PadButton::back);
        default: return KeyText();
    }
}

void KeyTranslator::feed(const SDL_Event& event, InputQueue& queue) {
    // SDL makes up the release of every key held when the window loses the
    // keyboard, shortly before it says so (window events such as an expose
    // may come between): a code entered by that release is dropped (the
    // user Alt+Tabbed away). The next key, or the end of the events at
    // hand, lets it through.
    const bool focusLost = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
    if (focusLost) enteredAltCode_.reset();
    if (event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT || event.type == SDL_CONTROLLERBUTTONDOWN ||
        event.type == SDL_CONTROLLERAXISMOTION) {
        giveEnteredAltCode(queue);
    }

    if (event.type == SDL_TEXTINPUT) {
        onText(event.text.text, queue);
        return;
    }
    // Text sent with a key press comes right after it; anything else ends it.
    settleRightAltPress(queue);
    settleCtrlPress(queue);
    nextText_ = NextText::typed;
    typingKey_.reset();
    switch (event.type) {
        case SDL_KEYDOWN: {
            // A repeat is a press right after a press of the same key. SDL
            // alone also calls a press a repeat when it missed the key's
            // release, which it does for keys pressed within the same
            // millisecond (synthetic typing).
            const bool held = event.key.repeat != 0 && lastPressed_ == event.key.keysym.scancode;
            lastPressed_ = event.key.keysym.scancode;
            onKeyDown(event.key, held, queue);
            break;
        }
        case SDL_KEYUP:
            lastPressed_ = SDL_SCANCODE_UNKNOWN;
            onKeyUp(event.key.keysym);
            break;
        case SDL_CONTROLLERBUTTONDOWN: {
            queue.pushKey(keyTextOfControllerButton(event.cbutton.button));
            break;
        }
        case SDL_CONTROLLERAXISMOTION: onControllerAxis(event.caxis, queue); break;
        case SDL_CONTROLLERDEVICEREMOVED: axisKeys_.forget(event.cdevice.which); break;
        default: break;
    }
    if (focusLost) keyboardLeft();
}

void KeyTranslator::keyboardLeft() { keyboard_.keyboardLeft(); }

void KeyTranslator::finishBatch(InputQueue& queue) {
    settleRightAltPress(queue);
    settleCtrlPress(queue);
    giveEnteredAltCode(queue);
}

void KeyTranslator::onKeyDown(const SDL_KeyboardEvent& event, bool held, InputQueue& queue) {
    const SDL_Keysym& key = event.keysym;
    const std::uint16_t modifiers = key.mod;
    if (isModifierOrLock(key.scancode)) return;
    const KeyPress press = keyPressOf(key.scancode, key.sym, modifiers, held);
    PressOutcome outcome = keyboard_.press(press);
    using Kind = PressOutcome::Kind;
    if (outcome.kind == Kind::keypadDigit) {
        nextText_ = NextText::owned;
        return;
    }
    const PcModifiers& pc = press.modifiers;
    if (pc.ctrl && !pc.alt && !press.pcKey) {
        ctrlPress_ = CtrlPress{std::move(outcome.text), outcome.action};
        if ((modifiers & KMOD_MODE) == 0) typingKey_ = press;
        return;
    }
    if (outcome.kind == Kind::hostAction) {
        if (outcome.action) queue.pushAction(*outcome.action);
        nextText_ = NextText::owned;
        return;
    }

    const bool rightAltAlone = (modifiers & KMOD_RALT) != 0 && (modifiers & KMOD_LALT) == 0;
    if (rightAltAlone && !press.pcKey) {
        rightAltPress_ = RightAltPress{std::move(outcome.text), static_cast<char32_t>(key.sym)};
        return;
    }
    if (outcome.kind == Kind::typing) {
        // Its text comes next; a third-level character (AltGr) is no
        // character of the key's place.
        if ((modifiers & (KMOD_RALT | KMOD_MODE)) == 0) typingKey_ = press;
        return;
    }
    queue.pushKey(std::move(outcome.text));
    nextText_ = NextText::owned;
}

void KeyTranslator::onKeyUp(const SDL_Keysym& key) {
    const bool altKey = key.scancode == SDL_SCANCODE_LALT || key.scancode == SDL_SCANCODE_RALT;
    if (!altKey || (key.mod & KMOD_ALT) != 0) return;
    if (KeyText code = keyboard_.altReleased(); !code.empty()) enteredAltCode_ = std::move(code);
}

void KeyTranslator::giveEnteredAltCode(InputQueue& queue) {
    if (!enteredAltCode_) return;
    queue.pushKey(std::move(*enteredAltCode_));
    enteredAltCode_.reset();
}

void KeyTranslator::onText(std::string_view utf8, InputQueue& queue) {
    const std::vector<char32_t> characters = decodeUtf8(utf8);
    if (rightAltPress_) {
        // AltGr where the text is not the key's own character.
        const bool altGr = !characters.empty() &&
                           lowerAscii(characters.front()) != lowerAscii(rightAltPress_->plainCharacter);
        if (!altGr) queue.pushKey(rightAltPress_->altMeaning);
        nextText_ = altGr ? NextText::typed : NextText::owned;
        rightAltPress_.reset();
    }
    if (ctrlPress_) {
        // The text of a key Ctrl would have made a control code: Ctrl was up.
        if (characters.size() == 1 && ctrlMakesControlCode(characters.front())) {
            ctrlPress_.reset();
        } else {
            settleCtrlPress(queue);
        }
    }
    const std::optional<KeyPress> typingKey = std::exchange(typingKey_, std::nullopt);
    if (nextText_ == NextText::owned) return;
    // One character typed by one key: the key's place may decide.
    if (typingKey && characters.size() == 1) {
        queue.pushKey(typedKeyText(*typingKey, characters.front()));
        return;
    }
    for (char32_t character : characters) {
        if (const auto code = codeOfTypedCharacter(character)) queue.pushKey(characterKey(*code));
    }
}

void KeyTranslator::onControllerAxis(const SDL_ControllerAxisEvent& motion, InputQueue& queue) {
    PadAxis axis{};
    switch (motion.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: axis = PadAxis::leftStickX; break;
        case SDL_CONTROLLER_AXIS_LEFTY: axis = PadAxis::leftStickY; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: axis = PadAxis::leftTrigger; break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: axis = PadAxis::rightTrigger; break;
        default: return;
    }
    if (auto key = axisKeys_.move(motion.which, axis, static_cast<float>(motion.value) / 32767.0f)) {
        queue.pushKey(std::move(*key));
    }
}

void KeyTranslator::settleRightAltPress(InputQueue& queue) {
    if (!rightAltPress_) return;
    queue.pushKey(rightAltPress_->altMeaning);
    rightAltPress_.reset();
    nextText_ = NextText::owned;
}

void KeyTranslator::settleCtrlPress(InputQueue& queue) {
    if (!ctrlPress_) return;
    if (ctrlPress_->action) queue.pushAction(*ctrlPress_->action);
    queue.pushKey(ctrlPress_->meaning);
    ctrlPress_.reset();
    nextText_ = NextText::owned;
}

}  // namespace glow
