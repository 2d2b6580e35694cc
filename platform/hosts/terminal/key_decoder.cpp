#include "platform/hosts/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/keyboard/pc_keyboard.h"
#include "platform/text/codepage437.h"
#include "platform/text/utf8.h"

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

PcModifiers pcModifiers(int modifiers) {
    return {
        .shift = (modifiers & kShift) != 0, .ctrl = (modifiers & kCtrl) != 0, .alt = (modifiers & kAlt) != 0};
}

// A cursor, editing or function key; a terminal sends the keypad's keys as
// these only where NumLock did not make them type a digit.
KeyText namedKeyText(PcKey key, int modifiers) {
    if ((modifiers & kForeign) != 0) return {};
    PcModifiers pc = pcModifiers(modifiers);
    pc.numLock = pc.shift;
    return pcKeyText(key, pc);
}

KeyText functionKeyText(int number, int modifiers) { return namedKeyText(functionKey(number), modifiers); }

// The keys of the PC's table that terminals send as control characters.
std::optional<PcKey> pcKeyOfControlCharacter(char32_t character) {
    switch (character) {
        case '\t': return PcKey::tab;
        case '\r': return PcKey::enter;
        case kEsc: return PcKey::escape;
        case 0x08:
        case kDel: return PcKey::backspace;
        default: return std::nullopt;
    }
}

KeyText plainCharacterText(char32_t character, bool shift) {
    if (character == 0) return extendedKey(scan::kCtrl2);
    if (character < 0x20) return characterKey(static_cast<std::uint8_t>(character));
    if (shift && character >= 'a' && character <= 'z') character -= 0x20;
    if (const auto code = codeOfTypedCharacter(character)) return characterKey(*code);
    return {};
}

KeyText ctrlCharacterText(char32_t character) {
    switch (character) {
        // The shifted characters of the keys that have a Ctrl code.
        case '@': return ctrlKeyText('2');
        case '^': return ctrlKeyText('6');
        case '_': return ctrlKeyText('-');
        default: break;
    }
    return character < 0x80 ? ctrlKeyText(static_cast<char>(character)) : KeyText();
}

KeyText altCharacterText(char32_t character) {
    return character < 0x80 ? altKeyText(static_cast<char>(character)) : KeyText();
}

KeyText characterText(char32_t character, int modifiers) {
    if ((modifiers & kForeign) != 0) return {};
    if (const auto key = pcKeyOfControlCharacter(character)) return pcKeyText(*key, pcModifiers(modifiers));
    const bool alt = (modifiers & kAlt) != 0;
    const bool ctrl = (modifiers & kCtrl) != 0;
    if (alt && ctrl) return {};
    if (alt) return altCharacterText(character);
    if (ctrl) return ctrlCharacterText(character);
    return plainCharacterText(character, (modifiers & kShift) != 0);
}

// The keypad's keys in the kitty protocol's private code range, 57399 on:
// KP_0..KP_9, KP_DECIMAL, KP_DIVIDE, KP_MULTIPLY, KP_SUBTRACT, KP_ADD,
// KP_ENTER, KP_EQUAL, KP_SEPARATOR, KP_LEFT, KP_RIGHT, KP_UP, KP_DOWN,
// KP_PAGE_UP, KP_PAGE_DOWN, KP_HOME, KP_END, KP_INSERT, KP_DELETE, KP_BEGIN.
// The code tells NumLock's state as the terminal saw it: KP_4 where it made
// the key type a digit, KP_LEFT where not.
struct KittyKeypadKey {
    PcKey key;
    bool typesDigit;  // the NumLock form of a digit or point key
    char character;   // a key the PC keypad lacks, typed as this character
};
constexpr int kKittyKeypadFirst = 57399;
// clang-format off
constexpr std::array<KittyKeypadKey, 29> kKittyKeypad = {{
    {PcKey::keypad0, true, 0}, {PcKey::keypad1, true, 0}, {PcKey::keypad2, true, 0}, {PcKey::keypad3, true, 0},
    {PcKey::keypad4, true, 0}, {PcKey::keypad5, true, 0}, {PcKey::keypad6, true, 0}, {PcKey::keypad7, true, 0},
    {PcKey::keypad8, true, 0}, {PcKey::keypad9, true, 0}, {PcKey::keypadPoint, true, 0},
    {PcKey::keypadSlash, false, 0}, {PcKey::keypadStar, false, 0}, {PcKey::keypadMinus, false, 0},
    {PcKey::keypadPlus, false, 0}, {PcKey::keypadEnter, false, 0},
    {PcKey::keypad0, false, '='}, {PcKey::keypad0, false, ','},
    {PcKey::keypad4, false, 0}, {PcKey::keypad6, false, 0}, {PcKey::keypad8, false, 0}, {PcKey::keypad2, false, 0},
    {PcKey::keypad9, false, 0}, {PcKey::keypad3, false, 0}, {PcKey::keypad7, false, 0}, {PcKey::keypad1, false, 0},
    {PcKey::keypad0, false, 0}, {PcKey::keypadPoint, false, 0}, {PcKey::keypad5, false, 0},
}};
// clang-format on

KeyText kittyKeypadText(const KittyKeypadKey& keypad, int modifiers) {
    if (keypad.character != 0) return characterText(static_cast<unsigned char>(keypad.character), modifiers);
    if ((modifiers & kForeign) != 0) return {};
    PcModifiers pc = pcModifiers(modifiers);
    // NumLock as the code says, Shift turning it round as on the PC.
    pc.numLock = keypad.typesDigit != pc.shift;
    return pcKeyText(keypad.key, pc);
}

KeyText kittyCodeText(int code, int modifiers) {
    const int keypadIndex = code - kKittyKeypadFirst;
    if (keypadIndex >= 0 && keypadIndex < static_cast<int>(kKittyKeypad.size()))
        return kittyKeypadText(kKittyKeypad[static_cast<std::size_t>(keypadIndex)], modifiers);
    if (code >= 0xe000 && code <= 0xf8ff) return {};  // other private codes: locks, media keys...
    if (code < 1 || !isUnicodeScalar(static_cast<std::uint32_t>(code))) return {};
    return characterText(static_cast<char32_t>(code), modifiers);
}

// The number before '~' in the VT220 and xterm sequences.
KeyText tildeKeyText(int number, int modifiers) {
    switch (number) {
        case 1:
        case 7: return namedKeyText(PcKey::home, modifiers);
        case 2: return namedKeyText(PcKey::insert, modifiers);
        case 3: return namedKeyText(PcKey::del, modifiers);
        case 4:
        case 8: return namedKeyText(PcKey::end, modifiers);
        case 5: return namedKeyText(PcKey::pageUp, modifiers);
        case 6: return namedKeyText(PcKey::pageDown, modifiers);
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
        case 'A': return namedKeyText(PcKey::up, modifiers);
        case 'B': return namedKeyText(PcKey::down, modifiers);
        case 'C': return namedKeyText(PcKey::right, modifiers);
        case 'D': return namedKeyText(PcKey::left, modifiers);
        case 'H': return namedKeyText(PcKey::home, modifiers);
        case 'F': return namedKeyText(PcKey::end, modifiers);
        case 'E':
        case 'G': return namedKeyText(PcKey::keypad5, modifiers);
        case 'P':
        case 'Q':
        case 'R':
        case 'S': return functionKeyText(final - 'P' + 1, modifiers);
        default: return {};
    }
}

bool isFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7e; }

// The bytes of an old-style mouse report after CSI M: button, column, row.
constexpr int kOldMouseReportBytes = 3;

constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kDeviceControlString = 'P';
constexpr std::uint8_t kOperatingSystemCommand = ']';

// What follows ESC to begin an operating system command, an application
// program command, a privacy message or a start of string.
bool startsOtherString(std::uint8_t byte) {
    return byte == kOperatingSystemCommand || byte == '_' || byte == '^' || byte == 'X';
}

}  // namespace

std::string_view dropReasonText(DropReason reason) {
    switch (reason) {
        case DropReason::notInCodePage: return "a character that code page 437 lacks";
        case DropReason::noPcKey: return "no key of the PC keyboard";
        case DropReason::broken: return "cut short or malformed";
        case DropReason::paste: return "pasted text, which is never typed";
        case DropReason::mouseReport: return "a mouse report";
        case DropReason::escapeTail: return "the rest of a key whose ESC had already counted as Escape";
        case DropReason::controlString: return "a control string that answers nothing asked";
    }
    return "no key";
}

void KeyDecoder::feed(std::string_view bytes, DecodedInput& decoded) {
    for (char byte : bytes)
        take(static_cast<std::uint8_t>(byte), decoded);
}

bool KeyDecoder::waiting() const {
    return state_ == State::escape || state_ == State::twoEscapes ||
           (state_ == State::ss3 && parameterCount_ == 0) ||
           (state_ == State::controlString && stringLength_ == 0);
}

void KeyDecoder::expire(DecodedInput& decoded) {
    if (!waiting()) return;
    if (state_ == State::escape) {
        emit(pcKeyText(PcKey::escape, {}), decoded);
    } else if (state_ == State::controlString) {
        emit(altCharacterText(stringIntroducer_), decoded);  // ESC ] alone is Alt+], and so on
    } else if (state_ == State::ss3 && !altPrefix_) {
        emit(altCharacterText('O'), decoded);  // ESC O alone is Alt+Shift+O
    } else {
        drop(DropReason::noPcKey, decoded);  // ESC ESC is Alt+Escape
    }
    state_ = State::ground;
    altPrefix_ = false;
    droppingEscapeTail_ = false;
}

void KeyDecoder::expectAnswers(int cursorReports) {
    answersExpected_ = true;
    cursorReportsExpected_ = cursorReports;
}

void KeyDecoder::emit(KeyText text, DecodedInput& decoded, DropReason reason) {
    if (droppingEscapeTail_) return drop(DropReason::escapeTail, decoded);
    if (text.empty()) return drop(reason, decoded);
    decoded.keys.push_back(std::move(text));
}

void KeyDecoder::emitCharacter(char32_t character, int modifiers, DecodedInput& decoded) {
    const bool plain = modifiers == 0 && character >= 0x80;
    emit(characterText(character, modifiers), decoded,
         plain ? DropReason::notInCodePage : DropReason::noPcKey);
}

void KeyDecoder::drop(DropReason reason, DecodedInput& decoded) {
    decoded.dropped.push_back({token_, tokenLength_, reason, decoded.keys.size()});
}

void KeyDecoder::take(std::uint8_t byte, DecodedInput& decoded) {
    if (state_ == State::ground) {
        token_.clear();
        tokenLength_ = 0;
        // A key that begins with an ESC of its own is no tail of another.
        if (byte == kEsc) droppingEscapeTail_ = false;
    }
    if (token_.size() < DroppedInput::kMaxBytesKept) token_ += static_cast<char>(byte);
    ++tokenLength_;
    switch (state_) {
        case State::ground: inGround(byte, decoded); break;
        case State::escape: afterEscape(byte, decoded); break;
        case State::twoEscapes: afterTwoEscapes(byte, decoded); break;
        case State::csi: inCsi(byte, decoded); break;
        case State::ss3: inSs3(byte, decoded); break;
        case State::linuxFunctionKey: inLinuxFunctionKey(byte, decoded); break;
        case State::utf8: inUtf8(byte, decoded); break;
        case State::paste: inPaste(byte, decoded); break;
        case State::controlString:
        case State::controlStringEscape: inControlString(byte, decoded); break;
        case State::oldMouseReport:
            if (--mouseBytesLeft_ == 0) {
                state_ = State::ground;
                drop(DropReason::mouseReport, decoded);
            }
            break;
    }
    // A tail is one key (or reply) long.
    if (state_ == State::ground || state_ == State::paste) droppingEscapeTail_ = false;
}

void KeyDecoder::inPaste(std::uint8_t byte, DecodedInput& decoded) {
    constexpr std::string_view kPasteEnd = "\x1b[201~";
    if (byte == static_cast<std::uint8_t>(kPasteEnd[pasteEndMatched_])) {
        if (++pasteEndMatched_ != kPasteEnd.size()) return;
        state_ = State::ground;
        return drop(DropReason::paste, decoded);
    }
    pasteEndMatched_ = byte == kEsc ? 1 : 0;
}

void KeyDecoder::startString(std::uint8_t introducer) {
    state_ = State::controlString;
    stringIntroducer_ = introducer;
    stringLength_ = 0;
    controlString_.clear();
}

void KeyDecoder::inControlString(std::uint8_t byte, DecodedInput& decoded) {
    // Up to ST (ESC \) or BEL; an ESC that starts anything else starts it
    // afresh.
    const bool ended = state_ == State::controlStringEscape ? byte == '\\' : byte == kBel;
    if (state_ == State::controlStringEscape || ended) {
        state_ = State::ground;
        if (!ended) {
            state_ = State::escape;
            afterEscape(byte, decoded);
        } else if (stringIntroducer_ == kDeviceControlString &&
                   controlString_.size() <= ControlStringReply::kMaxBody) {
            decoded.replies.emplace_back(ControlStringReply{std::move(controlString_)});
        } else if (stringIntroducer_ == kOperatingSystemCommand &&
                   controlString_.size() <= ControlStringReply::kMaxBody) {
            decoded.replies.emplace_back(OperatingSystemCommandReply{std::move(controlString_)});
        } else {
            drop(DropReason::controlString, decoded);
        }
        controlString_.clear();
        return;
    }
    if (byte == kEsc) {
        state_ = State::controlStringEscape;
        return;
    }
    if (++stringLength_ > kLongestString) {
        controlString_.clear();
        return abandon(byte, decoded);
    }
    // One byte beyond the longest body marks it as too long. Only these two
    // answer questions.
    const bool answers =
        stringIntroducer_ == kDeviceControlString || stringIntroducer_ == kOperatingSystemCommand;
    if (answers && controlString_.size() <= ControlStringReply::kMaxBody)
        controlString_ += static_cast<char>(byte);
}

void KeyDecoder::abandon(std::uint8_t byte, DecodedInput& decoded, DropReason reason) {
    // The bytes before `byte` give nothing; `byte` begins the next key.
    if (tokenLength_ <= DroppedInput::kMaxBytesKept) token_.pop_back();
    --tokenLength_;
    drop(reason, decoded);
    token_.assign(1, static_cast<char>(byte));
    tokenLength_ = 1;
    state_ = State::ground;
    altPrefix_ = false;
    if (byte == kEsc) droppingEscapeTail_ = false;
    inGround(byte, decoded);
}

void KeyDecoder::inGround(std::uint8_t byte, DecodedInput& decoded) {
    if (byte == kEsc) {
        state_ = State::escape;
        return;
    }
    // The rest of a cursor or function key whose ESC counted as Escape, or
    // of an answer.
    if (droppingEscapeTail_ && (byte == '[' || byte == 'O'))
        return startSequence(byte == '[' ? State::csi : State::ss3);
    if (droppingEscapeTail_ &&
        (byte == kOperatingSystemCommand || (byte == kDeviceControlString && answersExpected_)))
        return startString(byte);
    if (byte < 0x80) return emitCharacter(byte, 0, decoded);
    startUtf8(byte, decoded);
}

void KeyDecoder::afterEscape(std::uint8_t byte, DecodedInput& decoded) {
    if (byte == '[') return startSequence(State::csi);
    if ((byte == kDeviceControlString && answersExpected_) || startsOtherString(byte))
        return startString(byte);
    if (byte == 'O') return startSequence(State::ss3);
    if (byte == kEsc) {
        state_ = State::twoEscapes;
        return;
    }
    state_ = State::ground;
    if (byte >= 0x80) {
        altPrefix_ = true;
        startUtf8(byte, decoded);
        return;
    }
    emitCharacter(byte, kAlt, decoded);
}

void KeyDecoder::afterTwoEscapes(std::uint8_t byte, DecodedInput& decoded) {
    // rxvt sends Alt with a cursor or function key as ESC and the key's
    // sequence; anything else after ESC ESC was Alt+Escape, which gives nothing.
    if (byte == '[' || byte == 'O') {
        startSequence(byte == '[' ? State::csi : State::ss3);
        altPrefix_ = true;
        return;
    }
    abandon(byte, decoded, DropReason::noPcKey);
}

void KeyDecoder::startSequence(State state) {
    state_ = state;
    altPrefix_ = false;
    parameters_.fill(0);
    parameterCount_ = 0;
    inSubParameter_ = false;
    malformed_ = false;
    privateMarker_ = 0;
    intermediate_ = 0;
}

int KeyDecoder::parameter(int index, int absent) const {
    if (index >= parameterCount_) return absent;
    return parameters_[static_cast<std::size_t>(index)];
}

void KeyDecoder::inCsi(std::uint8_t byte, DecodedInput& decoded) {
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
    if (byte == '$') {
        // A mode report's; rxvt's Shift forms end in '$'.
        if (privateMarker_ != '?') return finishCsi(byte, decoded);
        if (intermediate_ != 0) malformed_ = true;
        intermediate_ = byte;
        return;
    }
    if (byte >= 0x20 && byte <= 0x2f) {
        malformed_ = true;  // an intermediate byte: no key sequence has one
        return;
    }
    if (isFinalByte(byte)) return finishCsi(byte, decoded);
    abandon(byte, decoded);
}

void KeyDecoder::finishCsi(std::uint8_t final, DecodedInput& decoded) {
    const bool alt = altPrefix_;
    state_ = State::ground;
    altPrefix_ = false;
    // Replies to queries and sequences with a private marker are no keys.
    if (privateMarker_ == '?' && final == 'c') {
        answersExpected_ = false;  // the device attributes, the last answer
        cursorReportsExpected_ = 0;
        decoded.replies.emplace_back(DeviceAttributesReply{});
        return;
    }
    if (malformed_) return drop(DropReason::broken, decoded);
    if (intermediate_ != 0) {
        if (final != 'y' || parameterCount_ != 2) return drop(DropReason::noPcKey, decoded);
        decoded.replies.emplace_back(ModeReply{parameter(0, 0), parameter(1, 0)});
        return;
    }
    if (privateMarker_ == '?' && final == 'u') {
        decoded.replies.emplace_back(KeyboardFlagsReply{parameter(0, 0)});
        return;
    }
    if (privateMarker_ == '<' && (final == 'M' || final == 'm') && parameterCount_ == 3) {
        decoded.mouse.push_back(
            {parameter(0, 0), parameter(1, 0), parameter(2, 0), final == 'm', decoded.keys.size()});
        return;
    }
    if (privateMarker_ != 0) return drop(DropReason::noPcKey, decoded);
    if (final == 'M' && (parameterCount_ == 0 || parameterCount_ == 3)) {
        // The old encoding's three bytes follow; urxvt's has them as numbers.
        if (parameterCount_ == 3) return drop(DropReason::mouseReport, decoded);
        state_ = State::oldMouseReport;
        mouseBytesLeft_ = kOldMouseReportBytes;
        return;
    }
    if (final == 'R' && parameterCount_ == 2 && cursorReportsExpected_ > 0) {
        --cursorReportsExpected_;  // a cursor position report, not Shift+F3
        decoded.replies.emplace_back(CursorPositionReport{parameter(0, 0), parameter(1, 0)});
        return;
    }
    if (final == '[' && parameterCount_ == 0) {
        state_ = State::linuxFunctionKey;
        return;
    }
    const int altBit = alt ? kAlt : 0;
    const int modifiers = modifiersOfParameter(parameter(1, 1)) | altBit;
    switch (final) {
        case 'Z': return emit(characterText('\t', modifiers | kShift), decoded);
        case 'u': return emit(kittyCodeText(parameter(0, 0), modifiers), decoded);
        case 'a':
        case 'b':
        case 'c':
        case 'd':
            // rxvt: Shift with a cursor key.
            return emit(cursorOrFunctionKeyText(static_cast<std::uint8_t>(final - 0x20), kShift | altBit),
                        decoded);
        case '~':
            if (parameter(0, 0) == 200 && parameterCount_ == 1) {
                state_ = State::paste;
                pasteEndMatched_ = 0;
                return;
            }
            // xterm's modifyOtherKeys: CSI 27 ; modifiers ; character ~
            if (parameter(0, 0) == 27) {
                if (parameterCount_ < 3) return drop(DropReason::broken, decoded);
                return emit(kittyCodeText(parameter(2, 0), modifiers), decoded);
            }
            return emit(tildeKeyText(parameter(0, 0), modifiers), decoded);
        // rxvt: the same keys with Shift, Ctrl, or both.
        case '$': return emit(tildeKeyText(parameter(0, 0), kShift | altBit), decoded);
        case '^': return emit(tildeKeyText(parameter(0, 0), kCtrl | altBit), decoded);
        case '@': return emit(tildeKeyText(parameter(0, 0), kCtrl | kShift | altBit), decoded);
        default:
            // CSI A, CSI 1 ; 5 A... A first parameter other than 1 is no key.
            if (parameter(0, 1) > 1) return drop(DropReason::noPcKey, decoded);
            return emit(cursorOrFunctionKeyText(final, modifiers), decoded);
    }
}

void KeyDecoder::inSs3(std::uint8_t byte, DecodedInput& decoded) {
    // Old xterms put the modifier parameter after ESC O: ESC O 5 P.
    if (byte >= '0' && byte <= '9') {
        parameterCount_ = 1;
        parameters_[0] = std::min(parameters_[0] * 10 + (byte - '0'), 1'000'000);
        return;
    }
    if (isFinalByte(byte)) return finishSs3(byte, decoded);
    abandon(byte, decoded);
}

void KeyDecoder::finishSs3(std::uint8_t final, DecodedInput& decoded) {
    const int altBit = altPrefix_ ? kAlt : 0;
    const int modifiers = modifiersOfParameter(parameter(0, 1)) | altBit;
    state_ = State::ground;
    altPrefix_ = false;
    // The keypad in application mode.
    constexpr std::string_view kKeypadFinals = "jklmnopqrstuvwxy";
    constexpr std::string_view kKeypadCharacters = "*+,-./0123456789";
    if (const auto at = kKeypadFinals.find(static_cast<char>(final)); at != std::string_view::npos) {
        return emit(characterText(static_cast<unsigned char>(kKeypadCharacters[at]), altBit), decoded);
    }
    switch (final) {
        case 'M': return emit(characterText('\r', altBit), decoded);
        case 'X': return emit(characterText('=', altBit), decoded);
        case 'a':
        case 'b':
        case 'c':
        case 'd':
            // rxvt: Ctrl with a cursor key.
            return emit(cursorOrFunctionKeyText(static_cast<std::uint8_t>(final - 0x20), kCtrl | altBit),
                        decoded);
        default: return emit(cursorOrFunctionKeyText(final, modifiers), decoded);
    }
}

void KeyDecoder::inLinuxFunctionKey(std::uint8_t byte, DecodedInput& decoded) {
    // The Linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
    if (!isFinalByte(byte)) return abandon(byte, decoded);
    state_ = State::ground;
    emit(byte >= 'A' && byte <= 'E' ? functionKeyText(byte - 'A' + 1, 0) : KeyText(), decoded);
}

void KeyDecoder::startUtf8(std::uint8_t lead, DecodedInput& decoded) {
    utf8_.reset();
    if (utf8_.take(lead) == Utf8Decoder::Step::more) {
        state_ = State::utf8;
        return;
    }
    // A stray continuation byte or a byte that never starts a character.
    altPrefix_ = false;
    drop(DropReason::broken, decoded);
}

void KeyDecoder::inUtf8(std::uint8_t byte, DecodedInput& decoded) {
    switch (utf8_.take(byte)) {
        case Utf8Decoder::Step::more: return;
        case Utf8Decoder::Step::character: break;
        case Utf8Decoder::Step::invalid:
        case Utf8Decoder::Step::cutShort: return abandon(byte, decoded);
    }
    const int modifiers = altPrefix_ ? kAlt : 0;
    state_ = State::ground;
    altPrefix_ = false;
    emitCharacter(utf8_.character(), modifiers, decoded);
}

}  // namespace glow
