/*
 * Sorts one key press into an outcome by trying rules in a fixed order: keypad code digits, the
 * host's own keys, third-level characters, then the PC's key texts. A press that none of them
 * claims is typing, and typedKeyText settles it once the host has its text. The only state between
 * presses is the keypad code, which altReleased turns into a key text.
 */
#include "platform/keyboard/keyboard_rules.h"

#include "platform/text/codepage437.h"

namespace glow {
namespace {

char commandCharacterOf(const KeyPress& press) {
    return commandCharacterOfKey(press.character, press.usKey.alone);
}

KeyText codePageText(char32_t character) {
    if (const auto code = codeOfTypedCharacter(character)) return characterKey(*code);
    return {};
}

}  // namespace

std::optional<HostAction> hostActionOfPress(std::optional<PcKey> key, char commandCharacter,
                                            PcModifiers modifiers) {
    const bool enter = key == PcKey::enter || key == PcKey::keypadEnter;
    if (modifiers.alt && enter) return HostAction::toggleFullscreen;
    // With Alt down the Ctrl letters below are out of reach, so Ctrl+Alt+S does not save.
    if (modifiers.alt) return std::nullopt;
    // Ctrl+PrtSc is no host action and goes on to keyTextOfPress.
    if (key == PcKey::printScreen && !modifiers.ctrl) return HostAction::saveScreen;
    if (!key && modifiers.ctrl && commandCharacter == 's') return HostAction::saveScreen;
    if (!key && modifiers.ctrl && commandCharacter == 'o') return HostAction::bringBackBoard;
    if (!key && modifiers.ctrl && commandCharacter == 'z')
        return modifiers.shift ? HostAction::redo : HostAction::undo;
    if (!key && modifiers.ctrl && commandCharacter == 'y') return HostAction::redo;
    if (!key && modifiers.ctrl && commandCharacter == 'p') return HostAction::openPickers;
    if (!key && modifiers.ctrl && commandCharacter == 'd') return HostAction::toggleBoardInWords;
    return std::nullopt;
}

std::optional<KeyText> keyTextOfPress(const KeyPress& press) {
    const PcModifiers& modifiers = press.modifiers;
    if (press.pcKey) {
        // A keypad key that types where NumLock is on types what the layout
        // puts there (a comma on some), where the host knows it.
        const bool numLockTypes = pcKeyCodes(*press.pcKey).numLockCharacter != 0 && !modifiers.alt &&
                                  !modifiers.ctrl && modifiers.numLock != modifiers.shift;
        // A character the code page lacks gives an empty text here, not nullopt, so the press does
        // not turn into typing.
        if (numLockTypes && press.character) return codePageText(*press.character);
        return pcKeyText(*press.pcKey, modifiers);
    }
    // Typing keys type their text alone and with Shift.
    const char key = commandCharacterOf(press);
    if (modifiers.alt) return altKeyText(key);
    if (modifiers.ctrl) return ctrlKeyText(key);
    return std::nullopt;
}

KeyText typedKeyText(const KeyPress& press, char32_t character) {
    const char us = press.usKey.character(press.modifiers.shift, press.capsLock);
    if (const auto code = codeOfTypedKey(character, us)) return characterKey(*code);
    return {};
}

PressOutcome PcKeyboard::press(const KeyPress& press) {
    using Kind = PressOutcome::Kind;
    // Alt with keypad digits types a character code, given when Alt goes up.
    if (altCode_.press(press.pcKey, press.modifiers.alt, press.held)) return {Kind::keypadDigit, {}, {}};
    // The keypad code has seen the press by now, whatever follows: it must, since any key that is
    // not a digit drops the digits typed so far.
    if (const auto action = hostActionOfPress(press.pcKey, commandCharacterOf(press), press.modifiers)) {
        return {Kind::hostAction, {}, press.held ? std::nullopt : action};
    }
    // Has to come before keyTextOfPress, which would read an AltGr reported as Ctrl+Alt as an Alt
    // key and lose the character.
    if (press.thirdLevel && press.character) return {Kind::keyText, codePageText(*press.character), {}};
    std::optional<KeyText> text = keyTextOfPress(press);
    if (!text) return {Kind::typing, {}, {}};
    // Only altKeyText and ctrlKeyText can have given this empty text; a key of the PC's table with
    // an empty one stays a keyText.
    if (text->empty() && !press.pcKey) return {Kind::notOnThePc, {}, {}};
    return {Kind::keyText, std::move(*text), {}};
}

KeyText PcKeyboard::altReleased() {
    if (const auto code = altCode_.altReleased()) return characterKey(*code);
    return {};
}

}  // namespace glow
