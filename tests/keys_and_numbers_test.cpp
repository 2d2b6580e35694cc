/*
 * Checks the conversions between a key press and the text the program reads, and the number and
 * clock arithmetic beside them. A key becomes a character or a zero byte followed by a scan code;
 * a separate test then decides whether such an extended key is reported. Keys can also be looked
 * up by their place on a US keyboard, which supplies a character when the typed one is of no use
 * to the editor. Most tests walk a local table of inputs and results, and no test depends on
 * another having run first.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard/keys.h"
#include "platform/keyboard/pc_keyboard.h"
#include "platform/keyboard/us_layout.h"
#include "platform/numbers.h"
#include "platform/text/codepage437.h"

namespace glow {
namespace {

// The conversion goes byte by byte and does not spare the scan code of an extended key: 0x68 is
// also the letter h, so it becomes 0x48, the code of Up.
TEST(ToUpper, ChangesOnlyLowerCaseAsciiLetters) {
    struct Case {
        KeyText in;
        KeyText out;
    };
    const Case cases[] = {
        {"l", "L"},
        {"+", "+"},
        {"", ""},
        {characterKey(27), characterKey(27)},
        {characterKey(228), characterKey(228)},
        {characterKey(0x7b), characterKey(0x7b)},  // '{' follows 'z'
        {characterKey(0x60), characterKey(0x60)},  // '`' precedes 'a'
        {extendedKey(scan::kUp), extendedKey(scan::kUp)},
        // Alt+F1, F4, F6, F9 carry h, k, m, p and turn into the arrows.
        {extendedKey(0x68), extendedKey(scan::kUp)},
        {extendedKey(0x6b), extendedKey(scan::kLeft)},
        {extendedKey(0x6d), extendedKey(scan::kRight)},
        {extendedKey(0x70), extendedKey(scan::kDown)},
        {"az", "AZ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toUpper(c.in), c.out) << "for " << c.in;
}

TEST(KeyTexts, HaveTheirLengths) {
    EXPECT_EQ(characterKey(65), "A");
    // The length has to be given: built from the bare literal, the string would end at its leading
    // zero byte and be empty.
    EXPECT_EQ(extendedKey(0x48), std::string("\0H", 2));
    EXPECT_EQ(extendedKey(0x3b).size(), 2u);
}

TEST(KeyTexts, ReportedScanCodes) {
    // Many samples sit on both sides of a gap, such as 0x19 and 0x1a, 0x32 and 0x33, or 0x8c and
    // 0x8d, so a range that is off by one shows up.
    const std::uint8_t reported[] = {0x03, 0x0f, 0x10, 0x19, 0x1e, 0x26, 0x2c, 0x32, 0x3b,
                                     0x44, 0x47, 0x48, 0x49, 0x4b, 0x4d, 0x4f, 0x53, 0x54,
                                     0x71, 0x77, 0x78, 0x83, 0x84, 0x85, 0x8c};
    const std::uint8_t dropped[] = {0x00, 0x01, 0x0e, 0x1a, 0x1c, 0x27, 0x33, 0x45, 0x4a,
                                    0x4c, 0x4e, 0x8d, 0x97, 0x98, 0xa0, 0xa5, 0xff};
    for (auto code : reported)
        EXPECT_TRUE(isReportedScanCode(code)) << int{code};
    for (auto code : dropped)
        EXPECT_FALSE(isReportedScanCode(code)) << int{code};
    EXPECT_EQ(altLetterScanCode('q'), 0x10);
    EXPECT_EQ(altLetterScanCode('M'), 0x32);
    // Zero stands for "no letter"; it cannot be mistaken for a key, as 0x00 is among the dropped
    // codes above.
    EXPECT_EQ(altLetterScanCode('1'), 0);
}

// Only extended keys are judged by their scan code. Characters pass, and so does the empty text
// that means no key.
TEST(KeyTexts, OnlyReportedExtendedKeysReachTheProgram) {
    EXPECT_TRUE(isReportedKey(""));
    EXPECT_TRUE(isReportedKey("a"));
    EXPECT_TRUE(isReportedKey(characterKey(0)));
    EXPECT_TRUE(isReportedKey(extendedKey(scan::kUp)));
    EXPECT_FALSE(isReportedKey(extendedKey(0x01)));  // Alt+Escape
    EXPECT_FALSE(isReportedKey(extendedKey(0x00)));
}

// The rules of the table; the hosts' tests go through every key.
TEST(PcKeys, ModifiersRankAltCtrlShiftAndNumLockTurnsTheKeypad) {
    struct Case {
        const char* name;
        PcKey key;
        PcModifiers modifiers;
        KeyText expected;
    };
    const PcModifiers none;
    // Designated initialisers must follow the order in which the fields are declared, so
    // reordering PcModifiers can stop these tables from compiling.
    const PcModifiers shift{.shift = true};
    const PcModifiers ctrl{.ctrl = true};
    const PcModifiers alt{.alt = true};
    const PcModifiers numLock{.numLock = true};
    const Case cases[] = {
        {"Up", PcKey::up, none, extendedKey(scan::kUp)},
        {"Shift+Up", PcKey::up, shift, extendedKey(scan::kUp)},
        {"Ctrl+Left", PcKey::left, ctrl, extendedKey(scan::kCtrlLeft)},
        {"Alt+Up (not reported)", PcKey::up, alt, extendedKey(0x98)},
        {"Ctrl+Alt+F1 ranks Alt first", PcKey::f1, {.ctrl = true, .alt = true}, extendedKey(scan::kAltF1)},
        {"Ctrl+Shift+F12 ranks Ctrl first", PcKey::f12, {.shift = true, .ctrl = true}, extendedKey(0x8a)},
        {"Shift+F10", PcKey::f10, shift, extendedKey(0x5d)},
        {"Shift+Tab", PcKey::tab, shift, extendedKey(scan::kShiftTab)},
        {"Ctrl+Backspace", PcKey::backspace, ctrl, characterKey(127)},
        {"Ctrl+Enter", PcKey::enter, ctrl, characterKey(10)},
        {"keypad 8", PcKey::keypad8, none, extendedKey(scan::kUp)},
        {"NumLock keypad 8", PcKey::keypad8, numLock, "8"},
        {"NumLock Shift+keypad 8", PcKey::keypad8, {.shift = true, .numLock = true}, extendedKey(scan::kUp)},
        {"Shift+keypad point", PcKey::keypadPoint, shift, "."},
        {"NumLock Ctrl+keypad 4",
         PcKey::keypad4,
         {.ctrl = true, .numLock = true},
         extendedKey(scan::kCtrlLeft)},
        {"keypad 5 (not reported)", PcKey::keypad5, none, extendedKey(0x4c)},
        {"Alt+keypad 5 gives nothing at all", PcKey::keypad5, alt, ""},
        {"keypad /", PcKey::keypadSlash, numLock, "/"},
        {"Ctrl+keypad * (not reported)", PcKey::keypadStar, ctrl, extendedKey(0x96)},
    };
    // The table yields a text even for keys that are not reported: Alt+Up gives 0x98, which
    // isReportedScanCode drops. Shift reverses NumLock on the keypad, while Ctrl outranks it.
    for (const Case& c : cases)
        EXPECT_EQ(pcKeyText(c.key, c.modifiers), c.expected) << c.name;
    EXPECT_EQ(functionKey(1), PcKey::f1);
    EXPECT_EQ(functionKey(12), PcKey::f12);
}

TEST(PcKeys, CtrlAndAltWithTypingKeys) {
    struct Case {
        char key;
        KeyText ctrl;
        KeyText alt;
    };
    // Ctrl keeps the low five bits of a character: Z is 0x5a and gives 26, [ is 0x5b and gives 27.
    // Alt with the digits counts up from 0x78 for 1, with 0 as the tenth: 0x78 + 9 = 0x81. Empty
    // text means the combination gives no key.
    const Case cases[] = {
        {'a', characterKey(1), extendedKey(0x1e)},
        {'Z', characterKey(26), extendedKey(0x2c)},
        {'2', extendedKey(scan::kCtrl2), extendedKey(0x79)},
        {'6', characterKey(30), extendedKey(0x7d)},
        {'0', "", extendedKey(0x81)},
        {'-', characterKey(31), extendedKey(0x82)},
        {'=', "", extendedKey(0x83)},
        {'[', characterKey(27), ""},
        {'\\', characterKey(28), ""},
        {']', characterKey(29), ""},
        {' ', " ", " "},
        {';', "", ""},
        {'\0', "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ctrlKeyText(c.key), c.ctrl) << "Ctrl+" << c.key;
        EXPECT_EQ(altKeyText(c.key), c.alt) << "Alt+" << c.key;
    }
}

// The same key found by its USB usage (SDL) and by its browser code name.
TEST(UsLayout, TheCharacterAtAKeysPlace) {
    struct Case {
        const char* code;
        std::uint16_t usbUsage;
        bool shift;
        bool capsLock;
        // Zero for a key that types no character in this table, as with Enter and the keypad's 1.
        char character;
    };
    const Case cases[] = {
        {"KeyR", 0x15, false, false, 'r'},
        {"KeyR", 0x15, true, false, 'R'},
        {"KeyR", 0x15, false, true, 'R'},
        {"KeyR", 0x15, true, true, 'r'},
        {"Equal", 0x2e, true, false, '+'},
        {"Equal", 0x2e, false, true, '='},  // Caps Lock: letters only
        {"Minus", 0x2d, false, false, '-'},
        {"Digit1", 0x1e, true, false, '!'},
        {"Digit0", 0x27, false, false, '0'},
        {"Quote", 0x34, true, false, '"'},
        {"IntlBackslash", 0x64, false, false, '\\'},
        {"Enter", 0x28, false, false, 0},
        {"Numpad1", 0x59, false, false, 0},
    };
    for (const Case& c : cases) {
        // Both lookups must arrive at the same key. Shift and Caps Lock cancel each other on
        // letters, so R with both gives r.
        EXPECT_EQ(usKeyAt(c.usbUsage).character(c.shift, c.capsLock), c.character) << c.code;
        EXPECT_EQ(usKeyAt(std::string_view(c.code)).character(c.shift, c.capsLock), c.character) << c.code;
    }
}

TEST(UsLayout, DecidesWhereTheLayoutsCharacterWouldNotReachTheEditor) {
    struct Case {
        const char* what;
        char32_t typed;
        char us;
        std::optional<std::uint8_t> code;
    };
    // A usable typed character wins over the US key: e acute gives 130, not 2. Greek letters fall
    // back to the US key even where the code page has a lookalike. The fallback takes its case
    // from the typed character, not from the US one.
    const Case cases[] = {
        {"a Latin letter of another layout", U'a', 'q', 'a'},
        {"a character of code page 437", U'\u00e9', '2', 130},
        {"Cyrillic ka, on the US R key", U'\u043a', 'r', 'r'},
        {"Greek alpha, which the code page has as a symbol", U'\u03b1', 'a', 'a'},
        {"Greek beta, drawn by the code page as the sharp s", U'\u03b2', 'b', 'b'},
        {"Hebrew resh, on the US R key", U'\u05e8', 'r', 'r'},
        {"a capital Cyrillic ka, whatever the host took Shift for", U'\u041a', 'r', 'R'},
        {"a small Greek rho", U'\u03c1', 'R', 'r'},
        {"a character the code page lacks, where the US layout has none", U'\u20ac', 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codeOfTypedKey(c.typed, c.us), c.code) << c.what;
}

TEST(Clock, SecondsSinceMidnight) {
    EXPECT_EQ(clockSecondsFrom(12, 0, 0, 50), 43200.5f);
    EXPECT_EQ(clockSecondsFrom(0, 0, 0, 0), 0.0f);
    // Compared exactly: near 86400 neighbouring floats lie 1/128 apart, less than a hundredth, so
    // each hundredth of the day still has its own value.
    EXPECT_EQ(clockSecondsFrom(23, 59, 59, 99), 86399.99f);
    EXPECT_EQ(clockSecondsFrom(0, 0, 0, 1), 0.01f);
    // Rounded once from the exact quotient: 1.10 is not 1 + 0.1f.
    EXPECT_EQ(clockSecondsFrom(0, 0, 1, 10), static_cast<float>(1.1));
}

TEST(Clock, HalfSecondCountDropsToZeroAtMidnight) {
    // The count is the whole half seconds passed: 86399.99 * 2 = 172799.98, cut to 172799. At
    // midnight it falls back to 0, so a reader must look for a change, not for growth.
    EXPECT_EQ(halfSecondCount(clockSecondsFrom(23, 59, 59, 99)), 172799.0f);
    EXPECT_EQ(halfSecondCount(clockSecondsFrom(0, 0, 0, 0)), 0.0f);
    EXPECT_EQ(halfSecondCount(clockSecondsFrom(12, 0, 0, 49)), 86400.0f);
    EXPECT_EQ(halfSecondCount(clockSecondsFrom(12, 0, 0, 50)), 86401.0f);
}

TEST(Clock, HalfSecondCountChangesExactlyEveryFiftyHundredths) {
    // Hundredth 0 supplies the first value to compare with, which is why the loop starts at 1.
    float previous = halfSecondCount(clockSecondsFromHundredths(0));
    for (int hundredths = 1; hundredths < kHundredthsPerDay; ++hundredths) {
        const float count = halfSecondCount(clockSecondsFromHundredths(hundredths));
        const bool boundary = hundredths % kHundredthsPerHalfSecond == 0;
        // ASSERT ends the test at the first wrong hundredth; with EXPECT one mistake could print
        // millions of messages.
        ASSERT_EQ(count != previous, boundary) << "at hundredth " << hundredths;
        const int wholeHalfSeconds = hundredths / kHundredthsPerHalfSecond;
        // Counts stay below 172800, well within the whole numbers a float holds exactly, so the
        // cast loses nothing.
        ASSERT_EQ(count, static_cast<float>(wholeHalfSeconds));
        previous = count;
    }
}

TEST(Numbers, ToInt16RoundsTiesToEven) {
    struct Case {
        float in;
        int out;
    };
    // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Values outside the 16-bit
    // range stop at its ends instead of wrapping.
    const Case cases[] = {{2.5f, 2},           {3.5f, 4},     {-2.5f, -2},    {-3.5f, -4},
                          {0.5f, 0},           {1.5f, 2},     {2.4999f, 2},   {2.5001f, 3},
                          {-0.4f, 0},          {40.0f, 40},   {255.0f, 255},  {32767.0f, 32767},
                          {-32768.0f, -32768}, {1e9f, 32767}, {-1e9f, -32768}};
    for (const Case& c : cases)
        EXPECT_EQ(toInt16(c.in), c.out) << "for " << c.in;
}

TEST(CodePage437, GlyphsAndTypedCharacters) {
    EXPECT_EQ(unicodeOfGlyph(1), U'\u263A');
    EXPECT_EQ(unicodeOfGlyph('A'), U'A');
    EXPECT_EQ(unicodeOfGlyph(127), U'\u2302');
    EXPECT_EQ(unicodeOfGlyph(219), U'\u2588');
    EXPECT_EQ(unicodeOfGlyph(255), U'\u00A0');
    EXPECT_EQ(codeOfTypedCharacter(U'+'), 43);
    EXPECT_EQ(codeOfTypedCharacter(U'\u00E4'), 0x84);          // a umlaut
    EXPECT_EQ(codeOfTypedCharacter(U'\u00DF'), 0xE1);          // sharp s
    EXPECT_EQ(codeOfTypedCharacter(U'\u03B2'), 0xE1);          // beta looks the same
    EXPECT_EQ(codeOfTypedCharacter(U'\u20AC'), std::nullopt);  // no euro sign
    // The two directions differ for control codes: glyph 1 has a picture and so a Unicode
    // character, but a typed control character gives no code.
    EXPECT_EQ(codeOfTypedCharacter(U'\u0007'), std::nullopt);
    // The round trip also proves that no two codes in the upper half share a character. The
    // counter is an int because a std::uint8_t could never reach 256.
    for (int code = 128; code < 256; ++code) {
        EXPECT_EQ(codeOfTypedCharacter(unicodeOfGlyph(static_cast<std::uint8_t>(code))), code);
    }
}

}  // namespace
}  // namespace glow
