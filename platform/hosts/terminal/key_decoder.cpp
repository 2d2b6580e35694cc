#include "platform/hosts/terminal/key_decoder.h"

#include <algorithm>

#include "platform/codepage437.h"

namespace glow {
namespace {

constexpr std::uint8_t kEsc = 0x1b;
constexpr std::uint8_t kDel = 0x7f;

// Modifier bits as the terminals number them (the parameter less one).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
// Super, Hyper or Meta: combinations the PC keyboard does not have.
constexpr int kForeign = 8;

int modifiersOfParameter(int parameter) {
    if (parameter < 2) return 0;
    const int bits = parameter - 1;
    // Caps Lock and Num Lock (64, 128) do not change what a key gives.
    return (bits & (kShift | kAlt | kCtrl)) | ((bits & (8 | 16 | 32)) != 0 ? kForeign : 0);
}

enum class NamedKey { up, down, left, right, home, end, pageUp, pageDown, insert, del, centre, f1 };

// PC scan codes of a key alone and with Shift, Ctrl or Alt; 0 where the PC
// has no code. Alt wins over Ctrl, Ctrl over Shift, as on the PC.
struct ScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};

ScanCodes scanCodesOf(NamedKey key, int functionNumber) {
    switch (key) {
        case NamedKey::up: return {0x48, 0x48, 0x8d, 0x98};
        case NamedKey::down: return {0x50, 0x50, 0x91, 0xa0};
        case NamedKey::left: return {0x4b, 0x4b, 0x73, 0x9b};
        case NamedKey::right: return {0x4d, 0x4d, 0x74, 0x9d};
        case NamedKey::home: return {0x47, 0x47, 0x77, 0x97};
        case NamedKey::end: return {0x4f, 0x4f, 0x75, 0x9f};
        case NamedKey::pageUp: return {0x49, 0x49, 0x84, 0x99};
        case NamedKey::pageDown: return {0x51, 0x51, 0x76, 0xa1};
        case NamedKey::insert: return {0x52, 0x52, 0x92, 0xa2};
        case NamedKey::del: return {0x53, 0x53, 0x93, 0xa3};
        case NamedKey::centre: return {0x4c, 0x4c, 0x8f, 0};
        case NamedKey::f1: break;
    }
    if (functionNumber == 11) return {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11};
    if (functionNumber == 12) return {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12};
    const auto offset = static_cast<std::uint8_t>(functionNumber - 1);
    return {static_cast<std::uint8_t>(scan::kF1 + offset), static_cast<std::uint8_t>(scan::kShiftF1 + offset),
            static_cast<std::uint8_t>(scan::kCtrlF1 + offset),
            static_cast<std::uint8_t>(scan::kAltF1 + offset)};
}

KeyText namedKeyText(NamedKey key, int modifiers, int functionNumber = 0) {
    if ((modifiers & kForeign) != 0) return {};
    const ScanCodes codes = scanCodesOf(key, functionNumber);
    const std::uint8_t code = (modifiers & kAlt) != 0     ? codes.alt
                              : (modifiers & kCtrl) != 0  ? codes.ctrl
                              : (modifiers & kShift) != 0 ? codes.shift
                                                          : codes.plain;
    if (!isReportedScanCode(code)) return {};
    return extendedKey(code);
}

KeyText functionKeyText(int number, int modifiers) { return namedKeyText(NamedKey::f1, modifiers, number); }

KeyText plainCharacterText(char32_t character, bool shift) {
    switch (character) {
        case 0x00: return extendedKey(scan::kCtrl2);
        case 0x08:
        case kDel: return characterKey(8);
        case 0x09: return shift ? extendedKey(scan::kShiftTab) : characterKey(9);
        default: break;
    }
    if (character < 0x20) return characterKey(static_cast<std::uint8_t>(character));
    if (shift && character >= 'a' && character <= 'z') character -= 0x20;
    if (const auto code = codeOfTypedCharacter(character)) return characterKey(*code);
    return {};
}

KeyText ctrlCharacterText(char32_t character) {
    if ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')) {
        return characterKey(static_cast<std::uint8_t>(character & 0x1f));
    }
    switch (character) {
        case '@':
        case '2': return extendedKey(scan::kCtrl2);
        case ' ': return characterKey(' ');
        case '[':
        case kEsc: return characterKey(27);
        case '\\': return characterKey(28);
        case ']': return characterKey(29);
        case '^':
        case '6': return characterKey(30);
        case '_':
        case '-': return characterKey(31);
        case '\r': return characterKey(10);
        case 0x08:
        case kDel: return characterKey(kDel);
        default: return {};
    }
}

// Alt with a letter, a top-row digit, '-' or '='; Alt with Escape,
// Backspace, Enter, Tab or other characters has no reported code.
KeyText altCharacterText(char32_t character) {
    if (character > 0x7f) return {};
    const char ascii = static_cast<char>(character);
    if (const std::uint8_t code = altLetterScanCode(ascii)) return extendedKey(code);
    if (ascii >= '1' && ascii <= '9')
        return extendedKey(static_cast<std::uint8_t>(scan::kAlt1 + (ascii - '1')));
    switch (ascii) {
        case '0': return extendedKey(scan::kAlt1 + 9);
        case '-': return extendedKey(scan::kAlt1 + 10);
        case '=': return extendedKey(scan::kAlt1 + 11);
        case ' ': return characterKey(' ');
        default: return {};
    }
}

KeyText characterText(char32_t character, int modifiers) {
    if ((modifiers & kForeign) != 0) return {};
    const bool alt = (modifiers & kAlt) != 0;
    const bool ctrl = (modifiers & kCtrl) != 0;
    if (alt && ctrl) return {};
    if (alt) return altCharacterText(character);
    if (ctrl) return ctrlCharacterText(character);
    return plainCharacterText(character, (modifiers & kShift) != 0);
}

// The keypad's keys in the kitty protocol's private code range.
KeyText kittyCodeText(int code, int modifiers) {
    constexpr int kKeypadZero = 57399;
    constexpr int kKeypadEqual = 57415;
    constexpr std::string_view kKeypadCharacters = "0123456789./*-+\r=";
    if (code >= kKeypadZero && code <= kKeypadEqual) {
        return characterText(static_cast<unsigned char>(kKeypadCharacters[code - kKeypadZero]), modifiers);
    }
    if (code >= 0xe000 && code <= 0xf8ff) return {};  // other private codes: locks, media keys...
    if (code < 1 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return {};
    return characterText(static_cast<char32_t>(code), modifiers);
}

// The number before '~' in the VT220 and xterm sequences.
KeyText tildeKeyText(int number, int modifiers) {
    switch (number) {
        case 1:
        case 7: return namedKeyText(NamedKey::home, modifiers);
        case 2: return namedKeyText(NamedKey::insert, modifiers);
        case 3: return namedKeyText(NamedKey::del, modifiers);
        case 4:
        case 8: return namedKeyText(NamedKey::end, modifiers);
        case 5: return namedKeyText(NamedKey::pageUp, modifiers);
        case 6: return namedKeyText(NamedKey::pageDown, modifiers);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return functionKeyText(number - 10, modifiers);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return functionKeyText(number - 11, modifiers);
        case 23:
        case 24: return functionKeyText(number - 12, modifiers);
        default: return {};  // F13 and up, paste markers...
    }
}

// Final bytes shared by CSI and SS3: cursor keys, Home, End, the keypad's
// 5 and F1..F4.
KeyText cursorOrFunctionKeyText(std::uint8_t final, int modifiers) {
    switch (final) {
        case 'A': return namedKeyText(NamedKey::up, modifiers);
        case 'B': return namedKeyText(NamedKey::down, modifiers);
        case 'C': return namedKeyText(NamedKey::right, modifiers);
        case 'D': return namedKeyText(NamedKey::left, modifiers);
        case 'H': return namedKeyText(NamedKey::home, modifiers);
        case 'F': return namedKeyText(NamedKey::end, modifiers);
        case 'E':
        case 'G': return namedKeyText(NamedKey::centre, modifiers);
        case 'P':
        case 'Q':
        case 'R':
        case 'S': return functionKeyText(final - 'P' + 1, modifiers);
        default: return {};
    }
}

bool isFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7e; }

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<KeyText>& keys) {
    for (char byte : bytes)
        take(static_cast<std::uint8_t>(byte), keys);
}

void KeyDecoder::expire(std::vector<KeyText>& keys) {
    switch (state_) {
        case State::escape: emit(characterKey(27), keys); break;
        case State::ss3:
            // ESC O alone is Alt+Shift+O.
            if (parameterCount_ == 0 && !altPrefix_) emit(altCharacterText('O'), keys);
            break;
        default: break;  // Alt+Escape, or a sequence or character cut short
    }
    state_ = State::ground;
    altPrefix_ = false;
}

void KeyDecoder::emit(KeyText text, std::vector<KeyText>& keys) {
    if (!text.empty()) keys.push_back(std::move(text));
}

void KeyDecoder::take(std::uint8_t byte, std::vector<KeyText>& keys) {
    switch (state_) {
        case State::ground: inGround(byte, keys); break;
        case State::escape: afterEscape(byte, keys); break;
        case State::twoEscapes: afterTwoEscapes(byte, keys); break;
        case State::csi: inCsi(byte, keys); break;
        case State::ss3: inSs3(byte, keys); break;
        case State::linuxFunctionKey: inLinuxFunctionKey(byte, keys); break;
        case State::utf8: inUtf8(byte, keys); break;
    }
}

void KeyDecoder::abandon(std::uint8_t byte, std::vector<KeyText>& keys) {
    state_ = State::ground;
    altPrefix_ = false;
    inGround(byte, keys);
}

void KeyDecoder::inGround(std::uint8_t byte, std::vector<KeyText>& keys) {
    if (byte == kEsc) {
        state_ = State::escape;
        return;
    }
    if (byte < 0x80) {
        emit(plainCharacterText(byte, false), keys);
        return;
    }
    startUtf8(byte);
}

void KeyDecoder::afterEscape(std::uint8_t byte, std::vector<KeyText>& keys) {
    if (byte == '[') return startSequence(State::csi);
    if (byte == 'O') return startSequence(State::ss3);
    if (byte == kEsc) {
        state_ = State::twoEscapes;
        return;
    }
    state_ = State::ground;
    if (byte >= 0x80) {
        altPrefix_ = true;
        startUtf8(byte);
        return;
    }
    // Alt with a control character (Enter, Tab, Backspace, Ctrl+letter)
    // has no reported code.
    if (byte >= 0x20 && byte != kDel) emit(altCharacterText(byte), keys);
}

void KeyDecoder::afterTwoEscapes(std::uint8_t byte, std::vector<KeyText>& keys) {
    // rxvt sends Alt with a cursor or function key as ESC and the key's
    // sequence; anything else after ESC ESC was Alt+Escape, which gives nothing.
    if (byte == '[' || byte == 'O') {
        startSequence(byte == '[' ? State::csi : State::ss3);
        altPrefix_ = true;
        return;
    }
    abandon(byte, keys);
}

void KeyDecoder::startSequence(State state) {
    state_ = state;
    altPrefix_ = false;
    parameters_.fill(0);
    parameterCount_ = 0;
    inSubParameter_ = false;
    malformed_ = false;
    privateMarker_ = 0;
}

int KeyDecoder::parameter(int index, int absent) const {
    if (index >= parameterCount_) return absent;
    return parameters_[static_cast<std::size_t>(index)];
}

void KeyDecoder::inCsi(std::uint8_t byte, std::vector<KeyText>& keys) {
    if (byte >= '0' && byte <= '9') {
        if (inSubParameter_) return;
        if (parameterCount_ == 0) parameterCount_ = 1;
        if (parameterCount_ > kMaxParameters) return;
        int& value = parameters_[static_cast<std::size_t>(parameterCount_ - 1)];
        value = std::min(value * 10 + (byte - '0'), 1'000'000);
        return;
    }
    if (byte == ';') {
        if (parameterCount_ == 0) parameterCount_ = 1;
        ++parameterCount_;
        if (parameterCount_ > kMaxParameters) malformed_ = true;
        parameterCount_ = std::min(parameterCount_, kMaxParameters + 1);
        inSubParameter_ = false;
        return;
    }
    if (byte == ':') {
        inSubParameter_ = true;
        return;
    }
    if (byte >= '<' && byte <= '?') {
        if (parameterCount_ == 0 && privateMarker_ == 0) {
            privateMarker_ = byte;
        } else {
            malformed_ = true;
        }
        return;
    }
    if (byte == '$') return finishCsi(byte, keys);  // rxvt's Shift forms end in '$'
    if (byte >= 0x20 && byte <= 0x2f) {
        malformed_ = true;  // an intermediate byte: no key sequence has one
        return;
    }
    if (isFinalByte(byte)) return finishCsi(byte, keys);
    abandon(byte, keys);
}

void KeyDecoder::finishCsi(std::uint8_t final, std::vector<KeyText>& keys) {
    const bool alt = altPrefix_;
    state_ = State::ground;
    altPrefix_ = false;
    // Replies to queries and sequences with a private marker are no keys.
    if (malformed_ || privateMarker_ != 0) return;
    if (final == '[' && parameterCount_ == 0) {
        state_ = State::linuxFunctionKey;
        return;
    }
    const int altBit = alt ? kAlt : 0;
    const int modifiers = modifiersOfParameter(parameter(1, 1)) | altBit;
    switch (final) {
        case 'Z': return emit(characterText('\t', modifiers | kShift), keys);
        case 'u': return emit(kittyCodeText(parameter(0, 0), modifiers), keys);
        case 'a':
        case 'b':
        case 'c':
        case 'd':
            // rxvt: Shift with a cursor key.
            return emit(cursorOrFunctionKeyText(static_cast<std::uint8_t>(final - 0x20), kShift | altBit),
                        keys);
        case '~':
            // xterm's modifyOtherKeys: CSI 27 ; modifiers ; character ~
            if (parameter(0, 0) == 27) {
                if (parameterCount_ < 3) return;
                return emit(kittyCodeText(parameter(2, 0), modifiers), keys);
            }
            return emit(tildeKeyText(parameter(0, 0), modifiers), keys);
        // rxvt: the same keys with Shift, Ctrl, or both.
        case '$': return emit(tildeKeyText(parameter(0, 0), kShift | altBit), keys);
        case '^': return emit(tildeKeyText(parameter(0, 0), kCtrl | altBit), keys);
        case '@': return emit(tildeKeyText(parameter(0, 0), kCtrl | kShift | altBit), keys);
        default:
            // CSI A, CSI 1 ; 5 A... A first parameter other than 1 is no key.
            if (parameter(0, 1) > 1) return;
            return emit(cursorOrFunctionKeyText(final, modifiers), keys);
    }
}

void KeyDecoder::inSs3(std::uint8_t byte, std::vector<KeyText>& keys) {
    // Old xterms put the modifier parameter after ESC O: ESC O 5 P.
    if (byte >= '0' && byte <= '9') {
        parameterCount_ = 1;
        parameters_[0] = std::min(parameters_[0] * 10 + (byte - '0'), 1'000'000);
        return;
    }
    if (isFinalByte(byte)) return finishSs3(byte, keys);
    abandon(byte, keys);
}

void KeyDecoder::finishSs3(std::uint8_t final, std::vector<KeyText>& keys) {
    const int altBit = altPrefix_ ? kAlt : 0;
    const int modifiers = modifiersOfParameter(parameter(0, 1)) | altBit;
    state_ = State::ground;
    altPrefix_ = false;
    // The keypad in application mode.
    constexpr std::string_view kKeypadFinals = "jklmnopqrstuvwxy";
    constexpr std::string_view kKeypadCharacters = "*+,-./0123456789";
    if (const auto at = kKeypadFinals.find(static_cast<char>(final)); at != std::string_view::npos) {
        return emit(characterText(static_cast<unsigned char>(kKeypadCharacters[at]), altBit), keys);
    }
    switch (final) {
        case 'M': return emit(characterText('\r', altBit), keys);
        case 'X': return emit(characterText('=', altBit), keys);
        case 'a':
        case 'b':
        case 'c':
        case 'd':
            // rxvt: Ctrl with a cursor key.
            return emit(cursorOrFunctionKeyText(static_cast<std::uint8_t>(final - 0x20), kCtrl | altBit),
                        keys);
        default: return emit(cursorOrFunctionKeyText(final, modifiers), keys);
    }
}

void KeyDecoder::inLinuxFunctionKey(std::uint8_t byte, std::vector<KeyText>& keys) {
    // The Linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
    if (!isFinalByte(byte)) return abandon(byte, keys);
    state_ = State::ground;
    if (byte >= 'A' && byte <= 'E') emit(functionKeyText(byte - 'A' + 1, 0), keys);
}

void KeyDecoder::startUtf8(std::uint8_t lead) {
    lowestNext_ = 0x80;
    highestNext_ = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        continuationBytesLeft_ = 1;
        character_ = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        continuationBytesLeft_ = 2;
        character_ = lead & 0x0f;
        if (lead == 0xe0) lowestNext_ = 0xa0;   // no overlong forms
        if (lead == 0xed) highestNext_ = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        continuationBytesLeft_ = 3;
        character_ = lead & 0x07;
        if (lead == 0xf0) lowestNext_ = 0x90;
        if (lead == 0xf4) highestNext_ = 0x8f;  // nothing above U+10FFFF
    } else {
        // A stray continuation byte or a byte that never starts a character.
        altPrefix_ = false;
        return;
    }
    state_ = State::utf8;
}

void KeyDecoder::inUtf8(std::uint8_t byte, std::vector<KeyText>& keys) {
    if (byte < lowestNext_ || byte > highestNext_) return abandon(byte, keys);
    character_ = (character_ << 6) | (byte & 0x3f);
    lowestNext_ = 0x80;
    highestNext_ = 0xbf;
    if (--continuationBytesLeft_ > 0) return;
    const int modifiers = altPrefix_ ? kAlt : 0;
    state_ = State::ground;
    altPrefix_ = false;
    emit(characterText(character_, modifiers), keys);
}

}  // namespace glow
