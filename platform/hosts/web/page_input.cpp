#include "platform/hosts/web/page_input.h"

#include <array>
#include <utility>

#include "platform/text/utf8.h"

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
    const std::optional<char32_t> character = characterOf(event.key);
    // The browser applies NumLock: a keypad key that types a character has
    // NumLock on as the PC sees it (Shift turning it round), one that moves
    // has it off.
    const KeyPress press{
        .pcKey = pcKeyAt(event.code),
        .usKey = usKeyAt(event.code),
        .character = character,
        .modifiers = {.shift = event.shift,
                      .ctrl = event.ctrl,
                      .alt = event.alt,
                      .numLock = character.has_value() != event.shift},
        .capsLock = event.capsLock,
        .thirdLevel = event.altGraph,
        .held = event.repeat,
    };
    PressOutcome outcome = keyboard_.press(press);
    switch (outcome.kind) {
        case PressOutcome::Kind::keypadDigit: return true;
        case PressOutcome::Kind::hostAction:
            if (outcome.action) queue.pushAction(*outcome.action);
            return true;
        case PressOutcome::Kind::notOnThePc: return false;  // the browser's (zoom, say)
        case PressOutcome::Kind::typing:
            if (!character) return false;  // dead keys, input methods, media keys
            // Where the layout types what code page 437 lacks, the key's US character.
            queue.pushKey(typedKeyText(press, *character));
            return true;
        case PressOutcome::Kind::keyText: break;
    }
    queue.pushKey(std::move(outcome.text));
    return true;
}

bool KeyboardTranslator::keyUp(const KeyboardEventFields& event, InputQueue& queue) {
    if (!isAltKey(event.code)) return false;
    if (!event.alt) queue.pushKey(keyboard_.altReleased());
    // Alt going up alone would open the browser's menu on some systems.
    return true;
}

void KeyboardTranslator::focusLost() { keyboard_.keyboardLeft(); }

bool leavesThePicture(const KeyboardEventFields& event) {
    return event.code == "F6" && !event.ctrl && !event.alt && !event.altGraph && !event.meta;
}

std::optional<PadAxis> triggerOfStandardIndex(int index) {
    if (index == 6) return PadAxis::leftTrigger;
    if (index == 7) return PadAxis::rightTrigger;
    return std::nullopt;
}

KeyText keyTextOfStandardButton(int index) {
    const bool standard = index >= 0 && index < static_cast<int>(PadButton::other);
    return standard ? keyTextOfPadButton(static_cast<PadButton>(index)) : KeyText();
}

}  // namespace glow
