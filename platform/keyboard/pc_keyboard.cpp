/*
 * Turns a key press with Shift, Ctrl or Alt into the key text that a PC keyboard gives for it.
 * Keys that give control characters or extended codes go through one constant table: pcKeyText
 * finds the key's row, picks the column that the modifiers call for, and PcKeyCode::text builds
 * the bytes. Typing keys such as letters and digits have no row; ctrlKeyText and altKeyText work
 * from the character that the key types on the US layout. An empty text means that the press gives
 * nothing, and no state is kept between calls.
 */
#include "platform/keyboard/pc_keyboard.h"

#include <array>
#include <cctype>
#include <string_view>

namespace glow {
namespace {

constexpr PcKeyCode character(std::uint8_t code) { return {PcKeyCode::Kind::character, code}; }
constexpr PcKeyCode extended(std::uint8_t scanCode) { return {PcKeyCode::Kind::extended, scanCode}; }
// Kind::none by default, so text() makes an empty key text of such a table cell.
constexpr PcKeyCode kNothing{};

// F1..F10 alone and with Shift, Ctrl and Alt.
constexpr PcKeyCodes functionKeyCodes(PcKey key, int index) {
    // `index` must stay in 0..9. The Shift, Ctrl and Alt blocks lie end to end: Shift+F10 is 54h +
    // 9 = 5Dh, and an index of 10 would give 5Eh, which is Ctrl+F1. F11 and F12 have codes
    // elsewhere and so get rows of their own.
    const auto offset = static_cast<std::uint8_t>(index);
    return {key,
            extended(static_cast<std::uint8_t>(scan::kF1 + offset)),
            extended(static_cast<std::uint8_t>(scan::kShiftF1 + offset)),
            extended(static_cast<std::uint8_t>(scan::kCtrlF1 + offset)),
            extended(static_cast<std::uint8_t>(scan::kAltF1 + offset)),
            0};
}

// The PC keyboard's codes for the keys of PcKey, in its order.
// clang-format off
constexpr std::array<PcKeyCodes, kPcKeyCount> kPcKeyTable = {{
    // key                  alone              Shift              Ctrl               Alt
    {PcKey::escape,         character(27),     character(27),     character(27),     extended(0x01), 0},
    {PcKey::backspace,      character(8),      character(8),      character(127),    extended(0x0e), 0},
    {PcKey::tab,            character(9),      extended(0x0f),    extended(0x94),    extended(0xa5), 0},
    {PcKey::enter,          character(13),     character(13),     character(10),     extended(0x1c), 0},
    {PcKey::up,             extended(0x48),    extended(0x48),    extended(0x8d),    extended(0x98), 0},
    {PcKey::down,           extended(0x50),    extended(0x50),    extended(0x91),    extended(0xa0), 0},
    {PcKey::left,           extended(0x4b),    extended(0x4b),    extended(0x73),    extended(0x9b), 0},
    {PcKey::right,          extended(0x4d),    extended(0x4d),    extended(0x74),    extended(0x9d), 0},
    {PcKey::home,           extended(0x47),    extended(0x47),    extended(0x77),    extended(0x97), 0},
    {PcKey::end,            extended(0x4f),    extended(0x4f),    extended(0x75),    extended(0x9f), 0},
    {PcKey::pageUp,         extended(0x49),    extended(0x49),    extended(0x84),    extended(0x99), 0},
    {PcKey::pageDown,       extended(0x51),    extended(0x51),    extended(0x76),    extended(0xa1), 0},
    {PcKey::insert,         extended(0x52),    extended(0x52),    extended(0x92),    extended(0xa2), 0},
    {PcKey::del,            extended(0x53),    extended(0x53),    extended(0x93),    extended(0xa3), 0},
    {PcKey::keypad0,        extended(0x52),    extended(0x52),    extended(0x92),    extended(0xa2), '0'},
    {PcKey::keypad1,        extended(0x4f),    extended(0x4f),    extended(0x75),    extended(0x9f), '1'},
    {PcKey::keypad2,        extended(0x50),    extended(0x50),    extended(0x91),    extended(0xa0), '2'},
    {PcKey::keypad3,        extended(0x51),    extended(0x51),    extended(0x76),    extended(0xa1), '3'},
    {PcKey::keypad4,        extended(0x4b),    extended(0x4b),    extended(0x73),    extended(0x9b), '4'},
    {PcKey::keypad5,        extended(0x4c),    extended(0x4c),    extended(0x8f),    kNothing,       '5'},
    {PcKey::keypad6,        extended(0x4d),    extended(0x4d),    extended(0x74),    extended(0x9d), '6'},
    {PcKey::keypad7,        extended(0x47),    extended(0x47),    extended(0x77),    extended(0x97), '7'},
    {PcKey::keypad8,        extended(0x48),    extended(0x48),    extended(0x8d),    extended(0x98), '8'},
    {PcKey::keypad9,        extended(0x49),    extended(0x49),    extended(0x84),    extended(0x99), '9'},
    {PcKey::keypadPoint,    extended(0x53),    extended(0x53),    extended(0x93),    extended(0xa3), '.'},
    {PcKey::keypadSlash,    character('/'),    character('/'),    extended(0x95),    extended(0xa4), 0},
    {PcKey::keypadStar,     character('*'),    character('*'),    extended(0x96),    extended(0x37), 0},
    {PcKey::keypadMinus,    character('-'),    character('-'),    extended(0x8e),    extended(0x4a), 0},
    {PcKey::keypadPlus,     character('+'),    character('+'),    extended(0x90),    extended(0x4e), 0},
    {PcKey::keypadEnter,    character(13),     character(13),     character(10),     extended(0xa6), 0},
    functionKeyCodes(PcKey::f1, 0),
    functionKeyCodes(PcKey::f2, 1),
    functionKeyCodes(PcKey::f3, 2),
    functionKeyCodes(PcKey::f4, 3),
    functionKeyCodes(PcKey::f5, 4),
    functionKeyCodes(PcKey::f6, 5),
    functionKeyCodes(PcKey::f7, 6),
    functionKeyCodes(PcKey::f8, 7),
    functionKeyCodes(PcKey::f9, 8),
    functionKeyCodes(PcKey::f10, 9),
    {PcKey::f11,            extended(0x85),    extended(0x87),    extended(0x89),    extended(0x8b), 0},
    {PcKey::f12,            extended(0x86),    extended(0x88),    extended(0x8a),    extended(0x8c), 0},
    {PcKey::printScreen,    kNothing,          kNothing,          extended(0x72),    kNothing,       0},
    {PcKey::pause,          kNothing,          kNothing,          kNothing,          kNothing,       0},
}};
// clang-format on

constexpr bool rowsInOrder() {
    // Rows missing at the table's end would be zero-filled and read as PcKey::escape, which is
    // right at index 0 only, so this finds missing rows as well as swapped ones.
    for (std::size_t i = 0; i < kPcKeyTable.size(); ++i) {
        if (static_cast<std::size_t>(kPcKeyTable[i].key) != i) return false;
    }
    return true;
}
// pcKeyCodes uses the enum value as the index and never compares the row's key. A PcKey added or
// moved without its row must therefore stop the build here, or later keys would give their
// neighbours' codes.
static_assert(rowsInOrder(), "kPcKeyTable has one row a PcKey, in the enum's order");

}  // namespace

std::uint8_t altLetterScanCode(char letter) {
    // Scan codes of A..Z on the PC keyboard's letter rows.
    static constexpr std::uint8_t kLetterScanCodes[26] = {
        0x1e, 0x30, 0x2e, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1f, 0x14, 0x16, 0x2f, 0x11, 0x2d, 0x15, 0x2c};
    // std::toupper is undefined for negative values other than EOF, and bytes from 80h up are
    // negative where char is signed, hence the cast.
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    // Keeps the index below within 0..25. No letter has scan code 0, so callers can test the
    // result as a condition.
    if (upper < 'A' || upper > 'Z') return 0;
    // For example 'r' becomes 'R', index 17, which gives 13h.
    return kLetterScanCodes[upper - 'A'];
}

KeyText ctrlKeyText(char key) {
    // Either case gives the same code: 'c' and 'C' both give 3.
    if (key >= 'a' && key <= 'z') return characterKey(static_cast<std::uint8_t>(key - 'a' + 1));
    if (key >= 'A' && key <= 'Z') return characterKey(static_cast<std::uint8_t>(key - 'A' + 1));
    switch (key) {
        case '2': return extendedKey(scan::kCtrl2);
        case '[': return characterKey(27);
        case '\\': return characterKey(28);
        case ']': return characterKey(29);
        case '6': return characterKey(30);
        case '-': return characterKey(31);
        case ' ': return characterKey(' ');
        // The other digits, '=' and the 0 that commandCharacterOfKey returns for a key without a
        // command character all end here, with an empty text.
        default: return {};
    }
}

KeyText altKeyText(char key) {
    // A byte that is no letter yields 0, which fails the condition and leaves the key to the tests
    // below.
    if (const std::uint8_t code = altLetterScanCode(key)) return extendedKey(code);
    // The top row 1..9, 0, -, = gives 78h..83h.
    constexpr std::string_view kTopRow = "1234567890-=";
    // The position in kTopRow is the offset from Alt+1, so the string's order matters: '0' is at 9
    // and gives 81h, '=' is at 11 and gives 83h.
    if (const auto index = kTopRow.find(key); index != std::string_view::npos && key != '\0') {
        return extendedKey(static_cast<std::uint8_t>(scan::kAlt1 + index));
    }
    if (key == ' ') return characterKey(' ');
    return {};
}

KeyText PcKeyCode::text() const {
    switch (kind) {
        case Kind::character: return characterKey(code);
        case Kind::extended: return extendedKey(code);
        case Kind::none: break;
    }
    return {};
}

// The reference points into the constant table and stays valid throughout. The index is not
// checked, so `key` must be one of the enum's named values.
const PcKeyCodes& pcKeyCodes(PcKey key) { return kPcKeyTable[static_cast<std::size_t>(key)]; }

KeyText pcKeyText(PcKey key, PcModifiers modifiers) {
    const PcKeyCodes& codes = pcKeyCodes(key);
    // NumLock and Shift cancel each other: on keypad7 either one alone types '7', while both or
    // neither give the Home code 47h. This must come before the column choice, because the row's
    // Shift column holds the cursor code too.
    if (codes.numLockCharacter != 0 && !modifiers.alt && !modifiers.ctrl &&
        modifiers.numLock != modifiers.shift) {
        return characterKey(static_cast<std::uint8_t>(codes.numLockCharacter));
    }
    // With several modifiers down only the highest counts: Ctrl+Shift+Tab gives 94h, not the 0Fh
    // of Shift+Tab, and Ctrl+Alt+F1 gives 68h.
    const PcKeyCode& code = modifiers.alt     ? codes.alt
                            : modifiers.ctrl  ? codes.ctrl
                            : modifiers.shift ? codes.shift
                                              : codes.alone;
    return code.text();
}

// Relies on f1..f12 standing next to each other in the enum: 11 gives f1 + 10, which is f11. The
// number is not checked; 13 would already be printScreen.
PcKey functionKey(int number) { return static_cast<PcKey>(static_cast<int>(PcKey::f1) + number - 1); }

}  // namespace glow
