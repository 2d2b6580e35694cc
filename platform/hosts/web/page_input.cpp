#include "platform/hosts/web/page_input.h"

#include <array>
#include <utility>

#include "platform/codepage437.h"
#include "platform/utf8.h"

namespace glow {
namespace {

// The key of the PC keyboard's table at a key's place.
std::optional<PcKey> pcKeyAt(std::string_view code) {
    static constexpr std::array<std::pair<std::string_view, PcKey>, 32> kKeys = {{
        {"Escape", PcKey::escape},
        {"Backspace", PcKey::backspace},
        {"Tab", PcKey::tab},
        {"Enter", PcKey::enter},
        {"ArrowUp", PcKey::up},
        {"ArrowDown", PcKey::down},
        {"ArrowLeft", PcKey::left},
        {"ArrowRight", PcKey::right},
        {"Home", PcKey::home},
        {"End", PcKey::end},
        {"PageUp", PcKey::pageUp},
        {"PageDown", PcKey::pageDown},
        {"Insert", PcKey::insert},
        {"Delete", PcKey::del},
        {"Numpad0", PcKey::keypad0},
        {"Numpad1", PcKey::keypad1},
        {"Numpad2", PcKey::keypad2},
        {"Numpad3", PcKey::keypad3},
        {"Numpad4", PcKey::keypad4},
        {"Numpad5", PcKey::keypad5},
        {"Numpad6", PcKey::keypad6},
        {"Numpad7", PcKey::keypad7},
        {"Numpad8", PcKey::keypad8},
        {"Numpad9", PcKey::keypad9},
        {"NumpadDecimal", PcKey::keypadPoint},
        {"NumpadDivide", PcKey::keypadSlash},
        {"NumpadMultiply", PcKey::keypadStar},
        {"NumpadSubtract", PcKey::keypadMinus},
        {"NumpadAdd", PcKey::keypadPlus},
        {"NumpadEnter", PcKey::keypadEnter},
        {"PrintScreen", PcKey::printScreen},
        {"Pause", PcKey::pause},
    }};
    for (const auto& [name, key] : kKeys) {
        if (name == code) return key;
    }
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        int number = 0;
        for (char digit : code.substr(1)) {
            if (digit < '0' || digit > '9') return std::nullopt;
            number = number * 10 + (digit - '0');
        }
        if (number >= 1 && number <= 12) return functionKey(number);
    }
    return std::nullopt;
}

bool isModifierOrLock(std::string_view code) {
    for (std::string_view name : {"ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft",
                                  "AltRight", "CapsLock", "NumLock", "ScrollLock"}) {
        if (name == code) return true;
    }
    return false;
}

bool isAltKey(std::string_view code) { return code == "AltLeft" || code == "AltRight"; }

// Ctrl with -, + (or =) and 0, on the typing keys or the keypad: the
// browser's zoom, which the page leaves to it. The PC has no key text for
// most of them, and the editor no command for any.
bool isBrowserZoom(const KeyboardEventFields& event) {
    if (!event.ctrl || event.alt || event.altGraph) return false;
    if (event.code == "NumpadAdd" || event.code == "NumpadSubtract") return true;
    return event.key == "-" || event.key == "+" || event.key == "=" || event.key == "0";
}

// The one character that `key` holds, or nothing for a key's name ("Enter",
// "Dead", "Unidentified").
std::optional<char32_t> characterOf(std::string_view key) {
    const std::vector<char32_t> characters = decodeUtf8(key);
    if (characters.size() != 1 || characters[0] < 0x20 || characters[0] == 0x7f) return std::nullopt;
    return characters[0];
}

}  // namespace

bool KeyboardTranslator::keyDown(const KeyboardEventFields& event, InputQueue& queue) {
    if (event.meta) return false;
    if (isModifierOrLock(event.code)) return true;
    if (isBrowserZoom(event)) return false;
    const PcModifiers pc{.shift = event.shift, .ctrl = event.ctrl, .alt = event.alt, .numLock = false};

    const std::optional<PcKey> pcKey = pcKeyAt(event.code);

    // Alt with keypad digits types a character code, given when Alt goes up.
    if (altCode_.press(pcKey, pc.alt, event.repeat)) return true;

    const std::optional<char32_t> character = characterOf(event.key);
    const char command = commandCharacterOfKey(character, usLayoutCharacter(event.code, false));
    if (const auto action = hostActionOfPress(pcKey, command, pc)) {
        if (!event.repeat) queue.pushAction(*action);
        return true;
    }

    if (event.altGraph && character) {
        // AltGr types a character of its own, whatever Ctrl and Alt say.
        if (const auto code = codeOfTypedCharacter(*character)) queue.pushKey(characterKey(*code));
        return true;
    }
    if (pcKey) {
        // The browser applies NumLock: a keypad key with a digit or point
        // types what the layout puts there (a comma on some), or it moves.
        const bool keypadTypes = character && pcKeyCodes(*pcKey).numLockCharacter != 0;
        if (keypadTypes && !pc.ctrl && !pc.alt) {
            if (const auto code = codeOfTypedCharacter(*character)) queue.pushKey(characterKey(*code));
            return true;
        }
        PcModifiers moving = pc;
        moving.numLock = pc.shift;  // so that the table gives the moving key's code
        queue.pushKey(pcKeyText(*pcKey, moving));
        return true;
    }
    if (pc.alt || pc.ctrl) {
        KeyText text = pc.alt ? altKeyText(command) : ctrlKeyText(command);
        if (text.empty()) return false;  // nothing on the PC: the browser's (zoom, say)
        queue.pushKey(std::move(text));
        return true;
    }
    if (!character) return false;  // dead keys, input methods, media keys
    // Where the layout types what code page 437 lacks, the key's US character.
    const std::optional<std::uint8_t> code =
        codeOfTypedKey(*character, usLayoutCharacter(event.code, pc.shift, event.capsLock));
    if (code) queue.pushKey(characterKey(*code));
    return true;
}

bool KeyboardTranslator::keyUp(const KeyboardEventFields& event, InputQueue& queue) {
    if (!isAltKey(event.code)) return false;
    if (!event.alt) {
        if (const auto code = altCode_.altReleased()) queue.pushKey(characterKey(*code));
    }
    // Alt going up alone would open the browser's menu on some systems.
    return true;
}

void KeyboardTranslator::focusLost() { altCode_.drop(); }

PadButton padButtonOfStandardIndex(int index) {
    switch (index) {
        case 0: return PadButton::a;
        case 1: return PadButton::b;
        case 2: return PadButton::x;
        case 3: return PadButton::y;
        case 4: return PadButton::leftShoulder;
        case 5: return PadButton::rightShoulder;
        case 8: return PadButton::back;
        case 9: return PadButton::start;
        case 12: return PadButton::dpadUp;
        case 13: return PadButton::dpadDown;
        case 14: return PadButton::dpadLeft;
        case 15: return PadButton::dpadRight;
        default: return PadButton::other;
    }
}

std::optional<PadAxis> triggerOfStandardIndex(int index) {
    if (index == 6) return PadAxis::leftTrigger;
    if (index == 7) return PadAxis::rightTrigger;
    return std::nullopt;
}

KeyText keyTextOfStandardButton(int index) {
    if (const auto trigger = triggerOfStandardIndex(index)) return keyTextOfFullTravel(*trigger);
    return keyTextOfPadButton(padButtonOfStandardIndex(index));
}

}  // namespace glow
