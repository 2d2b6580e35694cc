#include "platform/hosts/window/key_translation.h"

#include <array>

#include "platform/codepage437.h"
#include "platform/utf8.h"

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

// The digit of a keypad key, or -1.
int keypadDigit(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return scancode - SDL_SCANCODE_KP_1 + 1;
    if (scancode == SDL_SCANCODE_KP_0) return 0;
    return -1;
}

// The letter a key stands for on the user's layout; the key's place on the
// US layout where the layout's letters are not Latin ones.
char letterOfKey(SDL_Scancode scancode, SDL_Keycode keycode) {
    if (keycode >= 'a' && keycode <= 'z') return static_cast<char>(keycode);
    if (keycode >= 0x80 && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
    }
    return 0;
}

// What the other keys that type type on the US layout without Shift, or 0.
char usCharacterOfKey(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
    }
    switch (scancode) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_MINUS: return '-';
        case SDL_SCANCODE_EQUALS: return '=';
        case SDL_SCANCODE_LEFTBRACKET: return '[';
        case SDL_SCANCODE_BACKSLASH: return '\\';
        case SDL_SCANCODE_RIGHTBRACKET: return ']';
        case SDL_SCANCODE_SPACE: return ' ';
        default: return 0;
    }
}

bool isModifierOrLock(SDL_Scancode scancode) {
    return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
           scancode == SDL_SCANCODE_MODE || scancode == SDL_SCANCODE_CAPSLOCK ||
           scancode == SDL_SCANCODE_NUMLOCKCLEAR || scancode == SDL_SCANCODE_SCROLLLOCK;
}

void appendKeys(const std::vector<KeyText>& keys, std::vector<HostInput>& out) {
    for (const KeyText& key : keys)
        out.push_back(HostInput::keyText(key));
}

char32_t lowerAscii(char32_t character) {
    return character >= 'A' && character <= 'Z' ? character + ('a' - 'A') : character;
}

// A stick or trigger counts as pressed beyond half its travel and as let go
// below a quarter, so that a resting stick that wobbles gives no keys.
constexpr int kAxisPressedAt = 16384;
constexpr int kAxisReleasedBelow = 8192;

}  // namespace

std::optional<KeyText> keyTextOfPress(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers) {
    const PcModifiers pc{.shift = (modifiers & KMOD_SHIFT) != 0,
                         .ctrl = (modifiers & KMOD_CTRL) != 0,
                         .alt = (modifiers & KMOD_ALT) != 0,
                         .numLock = (modifiers & KMOD_NUM) != 0};
    if (const auto key = pcKeyAt(scancode)) return pcKeyText(*key, pc);

    switch (scancode) {
        case SDL_SCANCODE_PRINTSCREEN: return pc.ctrl && !pc.alt ? extendedKey(scan::kCtrlPrtSc) : KeyText();
        case SDL_SCANCODE_PAUSE: return KeyText();  // Pause and Ctrl+Break
        default: break;
    }
    if (isModifierOrLock(scancode)) return KeyText();

    // Typing keys type their text alone and with Shift.
    char key = letterOfKey(scancode, keycode);
    if (key == 0) key = usCharacterOfKey(scancode);
    if (pc.alt) return altKeyText(key);
    if (pc.ctrl) return ctrlKeyText(key);
    return std::nullopt;
}

KeyText keyTextOfControllerButton(std::uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return extendedKey(scan::kUp);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return extendedKey(scan::kDown);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return extendedKey(scan::kLeft);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return extendedKey(scan::kRight);
        case SDL_CONTROLLER_BUTTON_A: return "A";
        case SDL_CONTROLLER_BUTTON_B: return "B";
        case SDL_CONTROLLER_BUTTON_X: return "X";
        case SDL_CONTROLLER_BUTTON_Y: return extendedKey(scan::kF1);  // matches no command
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "L";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "R";
        case SDL_CONTROLLER_BUTTON_START: return pcKeyText(PcKey::escape, {});
        case SDL_CONTROLLER_BUTTON_BACK: return characterKey(' ');
        default: return KeyText();
    }
}

std::vector<KeyText> keyTextsOfTypedText(std::string_view utf8) {
    std::vector<KeyText> keys;
    for (char32_t character : decodeUtf8(utf8)) {
        if (const auto code = codeOfTypedCharacter(character)) keys.push_back(characterKey(*code));
    }
    return keys;
}

void KeyTranslator::feed(const SDL_Event& event, std::vector<HostInput>& out) {
    if (event.type == SDL_TEXTINPUT) {
        onText(event.text.text, out);
        return;
    }
    // Text sent with a key press comes right after it; anything else ends it.
    settleRightAltPress(out);
    nextText_ = NextText::typed;
    switch (event.type) {
        case SDL_KEYDOWN: onKeyDown(event.key.keysym, out); break;
        case SDL_KEYUP: onKeyUp(event.key.keysym, out); break;
        case SDL_CONTROLLERBUTTONDOWN: {
            KeyText key = keyTextOfControllerButton(event.cbutton.button);
            if (!key.empty()) out.push_back(HostInput::keyText(std::move(key)));
            break;
        }
        case SDL_CONTROLLERAXISMOTION: onControllerAxis(event.caxis, out); break;
        case SDL_CONTROLLERDEVICEREMOVED:
            std::erase_if(axisHeld_,
                          [&](const auto& entry) { return entry.first.first == event.cdevice.which; });
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) altCodeDigits_ = altCode_ = 0;
            break;
        default: break;
    }
}

void KeyTranslator::finishBatch(std::vector<HostInput>& out) { settleRightAltPress(out); }

void KeyTranslator::onKeyDown(const SDL_Keysym& key, std::vector<HostInput>& out) {
    const SDL_Scancode scancode = key.scancode;
    const std::uint16_t modifiers = key.mod;
    if (isModifierOrLock(scancode)) return;
    const bool alt = (modifiers & KMOD_ALT) != 0;

    // Alt with keypad digits types a character code, given when Alt goes up.
    if (const int digit = keypadDigit(scancode); alt && digit >= 0) {
        altCode_ = (altCode_ * 10 + digit) % 256;
        ++altCodeDigits_;
        nextText_ = NextText::owned;
        return;
    }
    altCode_ = altCodeDigits_ = 0;

    if (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
        out.push_back({HostInput::Kind::toggleFullscreen, {}});
        nextText_ = NextText::owned;
        return;
    }
    if (scancode == SDL_SCANCODE_PRINTSCREEN && (modifiers & (KMOD_ALT | KMOD_CTRL)) == 0) {
        out.push_back({HostInput::Kind::saveScreen, {}});
        nextText_ = NextText::owned;
        return;
    }

    const std::optional<KeyText> meaning = keyTextOfPress(scancode, key.sym, modifiers);
    const bool rightAltAlone = (modifiers & KMOD_RALT) != 0 && (modifiers & KMOD_LALT) == 0;
    if (rightAltAlone &&
        !keyTextOfPress(scancode, key.sym, static_cast<std::uint16_t>(modifiers & ~(KMOD_ALT | KMOD_CTRL)))) {
        rightAltPress_ = RightAltPress{meaning.value_or(KeyText()), static_cast<char32_t>(key.sym)};
        return;
    }
    if (!meaning) return;  // its text comes next
    if (!meaning->empty()) out.push_back(HostInput::keyText(*meaning));
    nextText_ = NextText::owned;
}

void KeyTranslator::onKeyUp(const SDL_Keysym& key, std::vector<HostInput>& out) {
    const bool altKey = key.scancode == SDL_SCANCODE_LALT || key.scancode == SDL_SCANCODE_RALT;
    if (!altKey || (key.mod & KMOD_ALT) != 0 || altCodeDigits_ == 0) return;
    const int code = altCode_;
    altCode_ = altCodeDigits_ = 0;
    if (code != 0) out.push_back(HostInput::keyText(characterKey(static_cast<std::uint8_t>(code))));
}

void KeyTranslator::onText(std::string_view utf8, std::vector<HostInput>& out) {
    if (rightAltPress_) {
        // AltGr where the text is not the key's own character.
        const std::vector<char32_t> characters = decodeUtf8(utf8);
        const bool altGr = !characters.empty() &&
                           lowerAscii(characters.front()) != lowerAscii(rightAltPress_->plainCharacter);
        if (!altGr && !rightAltPress_->altMeaning.empty()) {
            out.push_back(HostInput::keyText(rightAltPress_->altMeaning));
        }
        nextText_ = altGr ? NextText::typed : NextText::owned;
        rightAltPress_.reset();
    }
    if (nextText_ == NextText::owned) return;
    appendKeys(keyTextsOfTypedText(utf8), out);
}

void KeyTranslator::onControllerAxis(const SDL_ControllerAxisEvent& motion, std::vector<HostInput>& out) {
    // Each axis has a key at either end; triggers only rise.
    static constexpr std::array<std::array<std::uint8_t, 2>, SDL_CONTROLLER_AXIS_MAX> kAxisKeys = {{
        {scan::kLeft, scan::kRight},
        {scan::kUp, scan::kDown},
        {0, 0},
        {0, 0},
        {0, '-'},
        {0, '+'},
    }};
    if (motion.axis >= SDL_CONTROLLER_AXIS_MAX) return;
    const bool stick = motion.axis == SDL_CONTROLLER_AXIS_LEFTX || motion.axis == SDL_CONTROLLER_AXIS_LEFTY;
    for (int end = 0; end < 2; ++end) {
        const std::uint8_t code = kAxisKeys[motion.axis][static_cast<std::size_t>(end)];
        if (code == 0) continue;
        const int travel = end == 0 ? -int{motion.value} : int{motion.value};
        bool& held = axisHeld_[{motion.which, motion.axis * 2 + end}];
        if (!held && travel >= kAxisPressedAt) {
            held = true;
            out.push_back(HostInput::keyText(stick ? extendedKey(code) : characterKey(code)));
        } else if (held && travel < kAxisReleasedBelow) {
            held = false;
        }
    }
}

void KeyTranslator::settleRightAltPress(std::vector<HostInput>& out) {
    if (!rightAltPress_) return;
    if (!rightAltPress_->altMeaning.empty()) out.push_back(HostInput::keyText(rightAltPress_->altMeaning));
    rightAltPress_.reset();
    nextText_ = NextText::owned;
}

}  // namespace glow
