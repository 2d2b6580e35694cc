#include "platform/hosts/window/key_translation.h"

#include "platform/codepage437.h"

namespace glow {
namespace {

// The PC keyboard gives many extended codes that the program never sees;
// they are taken as keys that give nothing.
KeyText extended(std::uint8_t scanCode) {
    return isReportedScanCode(scanCode) ? extendedKey(scanCode) : KeyText();
}

// The cursor keys' codes alone (also with Shift), with Ctrl and with Alt.
struct CursorCodes {
    std::uint8_t plain;
    std::uint8_t ctrl;
    std::uint8_t alt;
};

std::optional<CursorCodes> cursorCodes(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_HOME:
        case SDL_SCANCODE_KP_7: return CursorCodes{0x47, 0x77, 0x97};
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_KP_8: return CursorCodes{0x48, 0x8d, 0x98};
        case SDL_SCANCODE_PAGEUP:
        case SDL_SCANCODE_KP_9: return CursorCodes{0x49, 0x84, 0x99};
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_KP_4: return CursorCodes{0x4b, 0x73, 0x9b};
        case SDL_SCANCODE_KP_5: return CursorCodes{0x4c, 0x8f, 0x00};
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_KP_6: return CursorCodes{0x4d, 0x74, 0x9d};
        case SDL_SCANCODE_END:
        case SDL_SCANCODE_KP_1: return CursorCodes{0x4f, 0x75, 0x9f};
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_KP_2: return CursorCodes{0x50, 0x91, 0xa0};
        case SDL_SCANCODE_PAGEDOWN:
        case SDL_SCANCODE_KP_3: return CursorCodes{0x51, 0x76, 0xa1};
        case SDL_SCANCODE_INSERT:
        case SDL_SCANCODE_KP_0: return CursorCodes{0x52, 0x92, 0xa2};
        case SDL_SCANCODE_DELETE:
        case SDL_SCANCODE_KP_PERIOD: return CursorCodes{0x53, 0x93, 0xa3};
        default: return std::nullopt;
    }
}

// The digit of a keypad key, '.' for its decimal point, 0 for other keys.
char keypadCharacter(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        return static_cast<char>('1' + (scancode - SDL_SCANCODE_KP_1));
    }
    if (scancode == SDL_SCANCODE_KP_0) return '0';
    if (scancode == SDL_SCANCODE_KP_PERIOD) return '.';
    return 0;
}

int keypadDigit(SDL_Scancode scancode) {
    const char character = keypadCharacter(scancode);
    return character >= '0' && character <= '9' ? character - '0' : -1;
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

// The index of a top-row key among 1..9, 0, -, = (0..11), or -1.
int topRowIndex(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) return scancode - SDL_SCANCODE_1;
    if (scancode == SDL_SCANCODE_MINUS) return 10;
    if (scancode == SDL_SCANCODE_EQUALS) return 11;
    return -1;
}

bool isModifierOrLock(SDL_Scancode scancode) {
    return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
           scancode == SDL_SCANCODE_MODE || scancode == SDL_SCANCODE_CAPSLOCK ||
           scancode == SDL_SCANCODE_NUMLOCKCLEAR || scancode == SDL_SCANCODE_SCROLLLOCK;
}

KeyText functionKey(int index, bool shift, bool ctrl, bool alt) {
    if (index < 10) {
        const int base = alt ? scan::kAltF1 : ctrl ? scan::kCtrlF1 : shift ? scan::kShiftF1 : scan::kF1;
        return extended(static_cast<std::uint8_t>(base + index));
    }
    const int base = alt ? scan::kAltF11 : ctrl ? scan::kCtrlF11 : shift ? scan::kShiftF11 : scan::kF11;
    return extended(static_cast<std::uint8_t>(base + index - 10));
}

int functionKeyIndex(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return scancode - SDL_SCANCODE_F1;
    return -1;
}

void appendKeys(const std::vector<KeyText>& keys, std::vector<HostInput>& out) {
    for (const KeyText& key : keys)
        out.push_back(HostInput::keyText(key));
}

// Decodes UTF-8; malformed bytes are skipped.
std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> characters;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xe  ? 3
                     : (lead >> 3) == 0x1e ? 4
                                           : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            ++i;
            continue;
        }
        char32_t character = length == 1 ? lead : lead & (0x7f >> length);
        bool wellFormed = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xc0) != 0x80) wellFormed = false;
            character = (character << 6) | (next & 0x3f);
        }
        if (!wellFormed) {
            ++i;
            continue;
        }
        characters.push_back(character);
        i += static_cast<std::size_t>(length);
    }
    return characters;
}

char32_t lowerAscii(char32_t character) {
    return character >= 'A' && character <= 'Z' ? character + ('a' - 'A') : character;
}

}  // namespace

std::optional<KeyText> keyTextOfPress(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers) {
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool numLock = (modifiers & KMOD_NUM) != 0;

    if (const int index = functionKeyIndex(scancode); index >= 0) return functionKey(index, shift, ctrl, alt);

    // NumLock makes the keypad type digits; Shift turns that round.
    if (const char character = keypadCharacter(scancode);
        character != 0 && !alt && !ctrl && numLock != shift) {
        return characterKey(static_cast<std::uint8_t>(character));
    }
    if (const auto codes = cursorCodes(scancode)) {
        if (alt) return extended(codes->alt);
        return extended(ctrl ? codes->ctrl : codes->plain);
    }

    switch (scancode) {
        case SDL_SCANCODE_ESCAPE: return alt ? extended(0x01) : characterKey(27);
        case SDL_SCANCODE_BACKSPACE: return alt ? extended(0x0e) : characterKey(ctrl ? 127 : 8);
        case SDL_SCANCODE_TAB:
            if (alt) return extended(0xa5);
            if (ctrl) return extended(0x94);
            return shift ? extended(scan::kShiftTab) : characterKey(9);
        case SDL_SCANCODE_RETURN: return alt ? extended(0x1c) : characterKey(ctrl ? 10 : 13);
        case SDL_SCANCODE_KP_ENTER: return alt ? extended(0xa6) : characterKey(ctrl ? 10 : 13);
        case SDL_SCANCODE_KP_DIVIDE: return alt ? extended(0xa4) : ctrl ? extended(0x95) : characterKey('/');
        case SDL_SCANCODE_KP_MULTIPLY:
            return alt ? extended(0x37) : ctrl ? extended(0x96) : characterKey('*');
        case SDL_SCANCODE_KP_MINUS: return alt ? extended(0x4a) : ctrl ? extended(0x8e) : characterKey('-');
        case SDL_SCANCODE_KP_PLUS: return alt ? extended(0x4e) : ctrl ? extended(0x90) : characterKey('+');
        case SDL_SCANCODE_SPACE:
            if (alt || ctrl) return characterKey(' ');
            return std::nullopt;
        case SDL_SCANCODE_PRINTSCREEN: return ctrl && !alt ? extended(scan::kCtrlPrtSc) : KeyText();
        case SDL_SCANCODE_PAUSE: return KeyText();  // Pause and Ctrl+Break
        default: break;
    }
    if (isModifierOrLock(scancode)) return KeyText();

    if (const char letter = letterOfKey(scancode, keycode); letter != 0) {
        if (alt) return extended(altLetterScanCode(letter));
        if (ctrl) return characterKey(static_cast<std::uint8_t>(letter - 'a' + 1));
        return std::nullopt;
    }
    if (const int index = topRowIndex(scancode); index >= 0) {
        if (alt) return extended(static_cast<std::uint8_t>(scan::kAlt1 + index));
        if (ctrl) {
            if (scancode == SDL_SCANCODE_2) return extended(scan::kCtrl2);
            if (scancode == SDL_SCANCODE_6) return characterKey(30);
            if (scancode == SDL_SCANCODE_MINUS) return characterKey(31);
            return KeyText();
        }
        return std::nullopt;
    }
    if (ctrl && !alt) {
        if (scancode == SDL_SCANCODE_LEFTBRACKET) return characterKey(27);
        if (scancode == SDL_SCANCODE_BACKSLASH) return characterKey(28);
        if (scancode == SDL_SCANCODE_RIGHTBRACKET) return characterKey(29);
    }
    if (alt || ctrl) return KeyText();
    return std::nullopt;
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
        case SDL_CONTROLLERDEVICEREMOVED: axisKeys_.forget(event.cdevice.which); break;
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
    if (rightAltAlone && !keyTextOfPress(scancode, key.sym, modifiers & ~(KMOD_ALT | KMOD_CTRL))) {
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
    PadAxis axis{};
    switch (motion.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: axis = PadAxis::leftStickX; break;
        case SDL_CONTROLLER_AXIS_LEFTY: axis = PadAxis::leftStickY; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: axis = PadAxis::leftTrigger; break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: axis = PadAxis::rightTrigger; break;
        default: return;
    }
    if (auto key = axisKeys_.move(motion.which, axis, static_cast<float>(motion.value) / 32767.0f)) {
        out.push_back(HostInput::keyText(std::move(*key)));
    }
}

void KeyTranslator::settleRightAltPress(std::vector<HostInput>& out) {
    if (!rightAltPress_) return;
    if (!rightAltPress_->altMeaning.empty()) out.push_back(HostInput::keyText(rightAltPress_->altMeaning));
    rightAltPress_.reset();
    nextText_ = NextText::owned;
}

}  // namespace glow
