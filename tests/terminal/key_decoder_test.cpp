// The bytes terminals send for key presses, against the key texts they give.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/hosts/terminal/key_decoder.h"

namespace glow {
namespace {

// Between two chunks of input: the pause after which a lone ESC is Escape.
const std::string kPause = "<pause>";

// One row of the tables below: the chunks go in order into a decoder of their own, and the keys
// are all that must come out.
struct DecodeCase {
    const char* what;
    std::vector<std::string> input;  // chunks as separate reads, or kPause
    std::vector<KeyText> keys;
};

// `ext` and `chr` take an int so that the tables can hold plain numbers and character literals
// without a cast.
KeyText ext(int scanCode) { return extendedKey(static_cast<std::uint8_t>(scanCode)); }
KeyText chr(int code) { return characterKey(static_cast<std::uint8_t>(code)); }

// Keys are compared in this printed form, because a key text can hold a NUL or control bytes that
// would be unreadable in a failure message. Up followed by the letter a becomes `[ext:48 97]`.
std::string show(const std::vector<KeyText>& keys) {
    std::string shown;
    for (const KeyText& key : keys) {
        if (!shown.empty()) shown += ' ';
        // Two bytes are an extended key: a NUL and then the scan code. One byte is a character.
        if (key.size() == 2) {
            char text[8];
            std::snprintf(text, sizeof text, "ext:%02X", static_cast<unsigned char>(key[1]));
            shown += text;
        } else {
            shown += std::to_string(static_cast<unsigned char>(key[0]));
        }
    }
    return "[" + shown + "]";
}

// Starts from a new decoder and collects the keys of all chunks in one list. No pause is added at
// the end, so a lone ESC that is not followed by `kPause` gives nothing.
std::vector<KeyText> decode(const std::vector<std::string>& input) {
    KeyDecoder decoder;
    DecodedInput decoded;
    for (const std::string& chunk : input) {
        if (chunk == kPause) {
            decoder.expire(decoded);
        } else {
            decoder.feed(chunk, decoded);
        }
    }
    return decoded.keys;
}

// Looks at the keys only; replies, mouse reports and dropped input are ignored here and have tests
// of their own.
void expectCases(const std::vector<DecodeCase>& cases) {
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(show(decode(c.input)), show(c.keys)) << c.what;
    }
}

// Characters come in as UTF-8 and go out as code page 437, so the two bytes of é become the single
// code 0x82. A character with no place there, like the euro sign, is left out without harming the
// one after it.
TEST(KeyDecoder, CharactersAndControlKeys) {
    expectCases({
        {"letters in the case typed", {"aZ"}, {chr('a'), chr('Z')}},
        {"a paste types its characters one by one", {"R+-x"}, {chr('R'), chr('+'), chr('-'), chr('x')}},
        {"UTF-8 in code page 437", {"\xc3\xa9\xc3\x9f\xe2\x96\x91"}, {chr(0x82), chr(0xe1), chr(0xb0)}},
        {"a character the code page lacks",
         {"\xe2\x82\xac"
          "a"},
         {chr('a')}},
        {"Enter, Tab, Ctrl+J", {"\r\t\n"}, {chr(13), chr(9), chr(10)}},
        {"Backspace as DEL or BS", {"\x7f\x08"}, {chr(8), chr(8)}},
        {"Ctrl+C, Ctrl+Z, Ctrl+S, Ctrl+Q are characters",
         {"\x03\x1a\x13\x11"},
         {chr(3), chr(26), chr(19), chr(17)}},
        {"NUL is Ctrl+2", {std::string(1, '\0')}, {ext(0x03)}},
        {"Ctrl+\\ Ctrl+] Ctrl+^ Ctrl+_", {"\x1c\x1d\x1e\x1f"}, {chr(28), chr(29), chr(30), chr(31)}},
    });
}

// A lone ESC may be the Escape key or the first byte of a longer sequence, and only time can tell.
// The decoder therefore holds it back until `expire` is called or more bytes arrive.
TEST(KeyDecoder, EscapeAloneNeedsThePause) {
    expectCases({
        {"ESC then the pause", {"\x1b", kPause}, {chr(27)}},
        {"no pause yet", {"\x1b"}, {}},
        {"Escape twice with pauses", {"\x1b", kPause, "\x1b", kPause}, {chr(27), chr(27)}},
        {"Escape, then a letter after the pause", {"\x1b", kPause, "a"}, {chr(27), chr('a')}},
        {"ESC ESC is Alt+Escape", {"\x1b\x1b", kPause, "a"}, {chr('a')}},
        {"ESC ESC then a letter",
         {"\x1b\x1b"
          "a"},
         {chr('a')}},
    });
    KeyDecoder decoder;
    DecodedInput decoded;
    // The same sequence as ESC [ A, but with a pause in the middle. `waiting` says whether a pause
    // would decide anything: yes after the ESC alone, no once `[` has followed, so `expire`
    // changes nothing and the final A still makes it the Up key.
    decoder.feed("\x1b", decoded);
    EXPECT_TRUE(decoder.waiting());
    decoder.feed("[", decoded);
    EXPECT_FALSE(decoder.waiting()) << "a sequence has begun: no pause cuts it off";
    decoder.expire(decoded);
    decoder.feed("A", decoded);
    EXPECT_FALSE(decoder.waiting());
    EXPECT_EQ(show(decoded.keys), show({ext(0x48)}));
}

// Reads can end at any byte, so the decoder has to keep its state between calls to `feed`. None of
// these cases has a pause, and each must give one key, the same as if its bytes had come together.
TEST(KeyDecoder, SequencesSplitAcrossReads) {
    expectCases({
        {"ESC | [A", {"\x1b", "[A"}, {ext(0x48)}},
        {"ESC [ | 1 ; | 5 D", {"\x1b[", "1;", "5D"}, {ext(0x73)}},
        {"ESC | O | P", {"\x1b", "O", "P"}, {ext(0x3b)}},
        {"one byte a read", {"\x1b", "[", "2", "4", ";", "3", "~"}, {ext(0x8c)}},
        {"UTF-8 in pieces", {"\xe2", "\x96", "\x91"}, {chr(0xb0)}},
        {"Alt+letter in pieces", {"\x1b", "x"}, {ext(0x2d)}},
    });
}

TEST(KeyDecoder, AltWithACharacter) {
    // The letters and digits use the octal `\033`, which ends after three digits. A hexadecimal
    // escape takes in every hexadecimal digit that follows, so `\x1ba` would be read as one number
    // instead of ESC and a. For the same reason some strings below are split into two literals.
    expectCases({
        {"Alt+letter, either case",
         {"\033a", "\033A", "\033q", "\033z", "\033m"},
         {ext(0x1e), ext(0x1e), ext(0x10), ext(0x2c), ext(0x32)}},
        {"Alt+1..9, 0, -, =",
         {"\0331", "\0339", "\0330", "\x1b-", "\x1b="},
         {ext(0x78), ext(0x80), ext(0x81), ext(0x82), ext(0x83)}},
        {"Alt+Backspace, Alt+Enter, Alt+Tab give codes the program is not given",
         {"\x1b\x7f", "\x1b\x08", "\x1b\r", "\x1b\t", "x"},
         {ext(0x0e), ext(0x0e), ext(0x1c), ext(0xa5), chr('x')}},
        {"Alt+Ctrl+letter and Alt+punctuation give nothing", {"\x1b\x01", "\x1b;", "x"}, {chr('x')}},
        {"Alt+[ begins a sequence, which the next key ends", {"\x1b[", kPause, "x", "y"}, {chr('y')}},
        {"Alt+non-ASCII gives nothing",
         {"\x1b\xc3\xa9"
          "x"},
         {chr('x')}},
        {"ESC O alone is Alt+Shift+O", {"\x1bO", kPause}, {ext(0x18)}},
        {"Alt+Space is a space", {"\x1b "}, {chr(' ')}},
    });
}

// Each key alone and with Shift, Ctrl and Alt, as xterm sends them: the PC's
// codes, also those the program is not given; nothing where the PC has none.
TEST(KeyDecoder, EveryModifierFormOfTheCursorEditingAndFunctionKeys) {
    // The two arrays belong together index by index, in the order of `modifierNames` below: alone,
    // Shift, Ctrl, Alt.
    struct Forms {
        const char* key;
        const char* sequence[4];  // alone, Shift, Ctrl, Alt
        int scanCode[4];          // -1: gives nothing
    };
    // The modifier is sent as 1 plus the sum of Shift 1, Alt 2 and Ctrl 4, which gives 2, 5 and 3
    // in these columns. Shift leaves the code of a cursor or editing key as it is, while each
    // function key has a code of its own for it.
    const std::vector<Forms> table = {
        {"Up", {"\x1b[A", "\x1b[1;2A", "\x1b[1;5A", "\x1b[1;3A"}, {0x48, 0x48, 0x8d, 0x98}},
        {"Down", {"\x1b[B", "\x1b[1;2B", "\x1b[1;5B", "\x1b[1;3B"}, {0x50, 0x50, 0x91, 0xa0}},
        {"Left", {"\x1b[D", "\x1b[1;2D", "\x1b[1;5D", "\x1b[1;3D"}, {0x4b, 0x4b, 0x73, 0x9b}},
        {"Right", {"\x1b[C", "\x1b[1;2C", "\x1b[1;5C", "\x1b[1;3C"}, {0x4d, 0x4d, 0x74, 0x9d}},
        {"Home", {"\x1b[H", "\x1b[1;2H", "\x1b[1;5H", "\x1b[1;3H"}, {0x47, 0x47, 0x77, 0x97}},
        {"End", {"\x1b[F", "\x1b[1;2F", "\x1b[1;5F", "\x1b[1;3F"}, {0x4f, 0x4f, 0x75, 0x9f}},
        {"PgUp", {"\x1b[5~", "\x1b[5;2~", "\x1b[5;5~", "\x1b[5;3~"}, {0x49, 0x49, 0x84, 0x99}},
        {"PgDn", {"\x1b[6~", "\x1b[6;2~", "\x1b[6;5~", "\x1b[6;3~"}, {0x51, 0x51, 0x76, 0xa1}},
        {"Ins", {"\x1b[2~", "\x1b[2;2~", "\x1b[2;5~", "\x1b[2;3~"}, {0x52, 0x52, 0x92, 0xa2}},
        {"Del", {"\x1b[3~", "\x1b[3;2~", "\x1b[3;5~", "\x1b[3;3~"}, {0x53, 0x53, 0x93, 0xa3}},
        {"keypad 5", {"\x1b[E", "\x1b[1;2E", "\x1b[1;5E", "\x1b[1;3E"}, {0x4c, 0x4c, 0x8f, -1}},
        {"F1", {"\x1bOP", "\x1b[1;2P", "\x1b[1;5P", "\x1b[1;3P"}, {0x3b, 0x54, 0x5e, 0x68}},
        {"F2", {"\x1bOQ", "\x1b[1;2Q", "\x1b[1;5Q", "\x1b[1;3Q"}, {0x3c, 0x55, 0x5f, 0x69}},
        {"F3", {"\x1bOR", "\x1b[1;2R", "\x1b[1;5R", "\x1b[1;3R"}, {0x3d, 0x56, 0x60, 0x6a}},
        {"F4", {"\x1bOS", "\x1b[1;2S", "\x1b[1;5S", "\x1b[1;3S"}, {0x3e, 0x57, 0x61, 0x6b}},
        {"F5", {"\x1b[15~", "\x1b[15;2~", "\x1b[15;5~", "\x1b[15;3~"}, {0x3f, 0x58, 0x62, 0x6c}},
        {"F6", {"\x1b[17~", "\x1b[17;2~", "\x1b[17;5~", "\x1b[17;3~"}, {0x40, 0x59, 0x63, 0x6d}},
        {"F7", {"\x1b[18~", "\x1b[18;2~", "\x1b[18;5~", "\x1b[18;3~"}, {0x41, 0x5a, 0x64, 0x6e}},
        {"F8", {"\x1b[19~", "\x1b[19;2~", "\x1b[19;5~", "\x1b[19;3~"}, {0x42, 0x5b, 0x65, 0x6f}},
        {"F9", {"\x1b[20~", "\x1b[20;2~", "\x1b[20;5~", "\x1b[20;3~"}, {0x43, 0x5c, 0x66, 0x70}},
        {"F10", {"\x1b[21~", "\x1b[21;2~", "\x1b[21;5~", "\x1b[21;3~"}, {0x44, 0x5d, 0x67, 0x71}},
        {"F11", {"\x1b[23~", "\x1b[23;2~", "\x1b[23;5~", "\x1b[23;3~"}, {0x85, 0x87, 0x89, 0x8b}},
        {"F12", {"\x1b[24~", "\x1b[24;2~", "\x1b[24;5~", "\x1b[24;3~"}, {0x86, 0x88, 0x8a, 0x8c}},
    };
    const char* modifierNames[4] = {"alone", "Shift", "Ctrl", "Alt"};
    for (const Forms& forms : table) {
        for (int form = 0; form < 4; ++form) {
            // A negative scan code stands for an empty list, so the test insists that the sequence
            // gives no key at all, as for Alt with keypad 5.
            const std::vector<KeyText> expected = forms.scanCode[form] < 0
                                                      ? std::vector<KeyText>{}
                                                      : std::vector<KeyText>{ext(forms.scanCode[form])};
            // The sequence goes in as one chunk without a pause: its last byte has to be enough to
            // finish it.
            EXPECT_EQ(show(decode({forms.sequence[form]})), show(expected))
                << modifierNames[form] << "+" << forms.key;
        }
    }
}

// The modifier number is again 1 plus a sum: 6 is Shift and Ctrl, 7 is Alt and Ctrl, while 9 and
// 17 carry the bits 8 and 16 of keys the PC does not have. Where two are held, Alt wins over Ctrl
// and Ctrl over Shift. The rxvt rows put the modifier into the last byte instead: `$` for Shift,
// `^` for Ctrl and `@` for both.
TEST(KeyDecoder, CombinedModifiersAndOtherTerminalsForms) {
    expectCases({
        {"Ctrl+Shift counts as Ctrl", {"\x1b[1;6D"}, {ext(0x73)}},
        {"Ctrl+Alt counts as Alt", {"\x1b[1;7P", "\x1b[1;7A"}, {ext(0x68), ext(0x98)}},
        {"Super or Meta give nothing", {"\x1b[1;9A", "\x1b[1;17P", "x"}, {chr('x')}},
        {"application cursor keys",
         {"\x1bOA", "\x1bOD", "\x1bOH", "\x1bOF"},
         {ext(0x48), ext(0x4b), ext(0x47), ext(0x4f)}},
        {"VT220 Home and End",
         {"\x1b[1~", "\x1b[4~", "\x1b[7~", "\x1b[8~"},
         {ext(0x47), ext(0x4f), ext(0x47), ext(0x4f)}},
        {"VT100 F1..F4", {"\x1b[11~", "\x1b[14~"}, {ext(0x3b), ext(0x3e)}},
        {"Linux console F1..F5", {"\x1b[[A", "\x1b[[E"}, {ext(0x3b), ext(0x3f)}},
        {"old xterm modifiers after SS3", {"\x1bO5P", "\x1bO2Q"}, {ext(0x5e), ext(0x55)}},
        {"rxvt Shift and Ctrl arrows", {"\x1b[a", "\x1bOd", "\x1bOa"}, {ext(0x48), ext(0x73), ext(0x8d)}},
        {"rxvt Shift, Ctrl forms of ~ keys",
         {"\x1b[3$", "\x1b[5^", "\x1b[2^", "\x1b[6@"},
         {ext(0x53), ext(0x84), ext(0x92), ext(0x76)}},
        {"rxvt Alt as ESC before the sequence",
         {"\x1b\x1bOP", "\x1b\x1b[A", "\x1b\x1b[24~"},
         {ext(0x68), ext(0x98), ext(0x8c)}},
        {"Shift+Tab", {"\x1b[Z"}, {ext(0x0f)}},
        {"keypad in application mode",
         {"\x1bOM", "\x1bOp", "\x1bOy", "\x1bOk", "\x1bOE"},
         {chr(13), chr('0'), chr('9'), chr('+'), ext(0x4c)}},
    });
}

// Here a key arrives as the number of its character, then the modifiers, then `u`; modifyOtherKeys
// sends 27, the modifiers, the character and `~`. Ctrl with a letter becomes its control code, so
// 99 (c) gives 3. A modifier of 65 is 1 + 64, Caps Lock alone, and must not change the letter.
TEST(KeyDecoder, KittyProtocolAndModifyOtherKeys) {
    expectCases({
        {"Escape without a pause", {"\x1b[27u"}, {chr(27)}},
        {"Ctrl+letter", {"\x1b[97;5u", "\x1b[99;5u", "\x1b[122;6u"}, {chr(1), chr(3), chr(26)}},
        {"Alt+letter and Alt+digit",
         {"\x1b[97;3u", "\x1b[49;3u", "\x1b[97;4u"},
         {ext(0x1e), ext(0x78), ext(0x1e)}},
        {"Alt+Enter, Alt+Backspace, Alt+Escape, Ctrl+Tab give codes the program is not given",
         {"\x1b[13;3u", "\x1b[127;3u", "\x1b[27;3u", "\x1b[9;5u"},
         {ext(0x1c), ext(0x0e), ext(0x01), ext(0x94)}},
        {"Shift+Tab, Shift+letter", {"\x1b[9;2u", "\x1b[97;2u"}, {ext(0x0f), chr('A')}},
        {"Ctrl+2, Ctrl+[, Ctrl+Enter, Ctrl+Backspace, Ctrl+Space",
         {"\x1b[50;5u", "\x1b[91;5u", "\x1b[13;5u", "\x1b[127;5u", "\x1b[32;5u"},
         {ext(0x03), chr(27), chr(10), chr(127), chr(' ')}},
        {"a non-ASCII character", {"\x1b[233u"}, {chr(0x82)}},
        {"lock keys give nothing", {"\x1b[57358u", "\x1b[57360u", "a"}, {chr('a')}},
        {"Caps Lock does not change a key, event types are skipped",
         {"\x1b[97;65u", "\x1b[97;5:1u"},
         {chr('a'), chr(1)}},
        {"modifyOtherKeys", {"\x1b[27;5;97~", "\x1b[27;3;98~"}, {chr(1), ext(0x30)}},
    });
}

// The keypad's private codes, 57399..57427, as the PC keypad gives them:
// the code says whether NumLock made a key type its digit.
TEST(KeyDecoder, KittyKeypadCodes) {
    // The 29 codes are fed as 29 chunks and must give 29 keys in the same order: ten digits, the
    // signs with Enter among them, then the cursor and editing keys.
    std::vector<std::string> every;
    for (int code = 57399; code <= 57427; ++code)
        every.push_back("\x1b[" + std::to_string(code) + "u");
    // NumLock adds 128 to the modifier number, so 129 is NumLock alone and 130 is NumLock with
    // Shift. The digit 4 is 57399 + 4 = 57403 and stays a 4 even then, because the terminal has
    // already chosen between digit and arrow. With Ctrl, both 57403 and 57417 give the code of
    // Ctrl+Left, 0x73.
    expectCases({
        {"each alone", every, {chr('0'),  chr('1'),  chr('2'),  chr('3'),  chr('4'),  chr('5'),
                               chr('6'),  chr('7'),  chr('8'),  chr('9'),  chr('.'),  chr('/'),
                               chr('*'),  chr('-'),  chr('+'),  chr(13),   chr('='),  chr(','),
                               ext(0x4b), ext(0x4d), ext(0x48), ext(0x50), ext(0x49), ext(0x51),
                               ext(0x47), ext(0x4f), ext(0x52), ext(0x53), ext(0x4c)}},
        {"with NumLock reported, Shift turning it round",
         {"\x1b[57414;129u", "\x1b[57403;130u", "\x1b[57417;2u"},
         {chr(13), chr('4'), ext(0x4b)}},
        {"Ctrl and Alt as on the PC",
         {"\x1b[57417;5u", "\x1b[57403;5u", "\x1b[57414;5u", "\x1b[57414;3u", "\x1b[57413;5u"},
         {ext(0x73), ext(0x73), chr(10), ext(0xa6), ext(0x90)}},
    });
}

TEST(KeyDecoder, BrokenAndUnknownInputGivesNothingAndDoesNotStall) {
    // Numbers of 300 digits fit into no integer type, so they must be taken in without overflowing
    // or being mistaken for a small modifier.
    const std::string longParameters = "\x1b[" + std::string(300, '1') + ";" + std::string(300, '2') + "A";
    // Where a row ends in a plain letter, that letter shows that the decoder has found its way
    // back to ordinary input. What breaks a character or sequence off is not lost with it: in
    // `\xc3(` the bracket is still typed, and an ESC or a UTF-8 byte inside a sequence starts
    // something new. The overlong row holds a slash spelt in three bytes, the surrogate U+D800 and
    // U+110000, one beyond the last character.
    expectCases({
        {"bytes that never start a character",
         {"\xff\xfe\xc0\xc1\xf5"
          "a"},
         {chr('a')}},
        {"stray continuation bytes",
         {"\x80\xbf"
          "a"},
         {chr('a')}},
        {"a character cut by another",
         {"\xc3(",
          "\xe2\x96"
          "b"},
         {chr('('), chr('b')}},
        {"overlong, surrogate, beyond U+10FFFF",
         {"\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "c"},
         {chr('c')}},
        {"a character cut short by the pause", {"\xc3", kPause, "d"}, {chr('d')}},
        {"an unknown ~ key", {"\x1b[99~", "\x1b[25~", "e"}, {chr('e')}},
        {"replies to queries", {"\x1b[?1;2c", "\x1b[?1u", "\x1b[>0;95;0c", "f"}, {chr('f')}},
        {"a sequence cut by ESC", {"\x1b[1;5\x1b[A"}, {ext(0x48)}},
        {"a sequence cut by a character", {"\x1b[1;5\xc3\xa9"}, {chr(0x82)}},
        {"a sequence is finished after a pause", {"\x1b[1;5", kPause, "A"}, {ext(0x8d)}},
        {"too many parameters", {"\x1b[1;2;3;4;5;6A", "g"}, {chr('g')}},
        {"very long parameters", {longParameters, "h"}, {chr('h')}},
        {"an intermediate byte", {"\x1b[1 q", "i"}, {chr('i')}},
        {"SS3 cut by a control character", {"\x1bO\r"}, {chr(13)}},
    });
}

// Pasted text never reaches the program, however the terminal's bytes are
// split and wherever a pause falls after the paste's start.
TEST(KeyDecoder, PastesGiveNoKeys) {
    // A terminal puts ESC [ 200 ~ before a paste and ESC [ 201 ~ after it. Between them everything
    // is passed over, including Escape, Enter and whole key sequences, until the complete end
    // marker is seen; `\x1b[201` cut off by another ESC does not count as one.
    expectCases({
        {"command keys in a paste", {"a\x1b[200~xX+-\x1b\x1bq\r\x1b[201~b"}, {chr('a'), chr('b')}},
        {"an ESC [ in the paste is no end", {"\x1b[200~\x1b[A\x1b[201\x1b[201~b"}, {chr('b')}},
        {"the end marker alone is no key", {"\x1b[201~b"}, {chr('b')}},
        {"a sequence begun is not cut off by the pause", {"\x1b[", kPause, "A"}, {ext(0x48)}},
    });
    const std::string paste = "\x1b[200~x+-\x1b[Ab\x1b[201~";
    // Cuts the paste at each place, before its first byte and after its last one included. The
    // letter a typed behind it must be the only key every time.
    for (std::size_t split = 0; split <= paste.size(); ++split) {
        const std::string before = paste.substr(0, split);
        const std::string after = paste.substr(split) + "a";
        EXPECT_EQ(show(decode({before, after})), show({chr('a')})) << "split at " << split;
        // A pause right after a lone ESC makes it the Escape key: the one
        // place where a pause decides.
        if (split == 1) continue;
        // Now with a pause at the cut. Even one right after an ESC within the paste must not make
        // that ESC the Escape key.
        EXPECT_EQ(show(decode({before, kPause, after})), show({chr('a')})) << "pause at " << split;
    }
    KeyDecoder decoder;
    DecodedInput decoded;
    // A paste whose end marker never comes. `waiting` is false, so a pause would not end it; the
    // decoder swallows input until the caller gives up with `endPaste`.
    decoder.feed("\x1b[200~abc", decoded);
    EXPECT_TRUE(decoder.pasting());
    EXPECT_FALSE(decoder.waiting());
    decoder.endPaste();
    decoder.feed("d", decoded);
    EXPECT_EQ(show(decoded.keys), show({chr('d')})) << "keys again once a lost end is given up";
}

// The answers to the start-up queries are replies, not keys: xterm's,
// split, with keys around them, and kitty's keyboard flags.
TEST(KeyDecoder, AnswersAreRepliesNotKeys) {
    KeyDecoder decoder;
    DecodedInput decoded;
    // From here ESC [ 1 ; 3 R is a cursor position, row 1 and column 3. In the table of function
    // keys the same bytes are Alt+F3, so the decoder can tell them apart only by being told that
    // answers are due. The input below holds two such reports, as many as are announced.
    decoder.expectAnswers(2);
    decoder.feed("a\x1b[1;3R\x1b[30;8", decoded);
    // The reads are cut in the middle of the number 80 and again between the ESC and the backslash
    // that end the control string. Neither cut may lose the reply or turn the ESC into a key.
    decoder.feed("0R\x1bP1$r0;38:2::1:2:3m\x1b", decoded);
    decoder.feed("\\b\x1b[?1u\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", decoded);
    EXPECT_EQ(show(decoded.keys), show({chr('a'), chr('b')}));
    const std::vector<TerminalReply> expected = {CursorPositionReport{1, 3}, CursorPositionReport{30, 80},
                                                 ControlStringReply{"1$r0;38:2::1:2:3m"},
                                                 KeyboardFlagsReply{1}, DeviceAttributesReply{}};
    // Checked with ASSERT, since the loop and the `std::get` calls below index into the replies.
    ASSERT_EQ(decoded.replies.size(), expected.size());
    for (std::size_t at = 0; at < expected.size(); ++at) {
        // `index` compares only which kind of reply it is; the values inside are checked
        // afterwards.
        EXPECT_EQ(decoded.replies[at].index(), expected[at].index()) << "reply " << at;
    }
    EXPECT_EQ(std::get<CursorPositionReport>(decoded.replies[1]).row, 30);
    EXPECT_EQ(std::get<CursorPositionReport>(decoded.replies[1]).column, 80);
    EXPECT_EQ(std::get<ControlStringReply>(decoded.replies[2]).body, "1$r0;38:2::1:2:3m");
    EXPECT_EQ(std::get<KeyboardFlagsReply>(decoded.replies[3]).flags, 1);
    decoded = {};
    // The state of a mode, which rxvt's Shift forms ending in '$' do not hide.
    decoder.feed("\x1b[?25;2$y\x1b[?7;1$y\x1b[2$", decoded);
    ASSERT_EQ(decoded.replies.size(), 2u);
    // The first number is the mode and the second its state: mode 25 in state 2 is reset, mode 7
    // in state 1 is set.
    EXPECT_EQ(std::get<ModeReply>(decoded.replies[0]).mode, 25);
    EXPECT_EQ(std::get<ModeReply>(decoded.replies[0]).state, ModeReply::reset);
    EXPECT_EQ(std::get<ModeReply>(decoded.replies[1]).state, ModeReply::set);
    EXPECT_EQ(show(decoded.keys), show({ext(0x52)})) << "Shift+Insert";
    decoded = {};
    // Then ESC P is Alt+Shift+P and CSI 1 ; 2 R Shift+F3 again.
    decoder.feed("\x1bP\x1b[1;2R", decoded);
    // With the announced reports used up, both sequences are keys again and leave no reply behind.
    EXPECT_EQ(show(decoded.keys), show({ext(0x19), ext(0x56)}));
    EXPECT_TRUE(decoded.replies.empty());

    // A device control string too long for any answer is dropped whole.
    KeyDecoder flooded;
    flooded.expectAnswers(0);
    decoded = {};
    // The body is one byte longer than the longest that is kept. It gives neither a reply nor
    // keys, and the c after the terminator is typed as usual.
    flooded.feed("\x1bP" + std::string(ControlStringReply::kMaxBody + 1, 'x') + "\x1b\\c", decoded);
    EXPECT_TRUE(decoded.replies.empty());
    EXPECT_EQ(show(decoded.keys), show({chr('c')}));
}

// Where a pause made a lone ESC the Escape key, the rest of the key that a
// slow link split off gives nothing; a key with an ESC of its own, or a
// key once the tail's time has run out, is a key.
TEST(KeyDecoder, TheTailOfAKeyWhoseEscCountedAsEscapeGivesNothing) {
    // Two more markers, used like `kPause`: chunks with exactly this text are not fed but turned
    // into calls.
    const std::string tail = "<the pause, the rest of the key may follow>";
    const std::string tailOver = "<the time for the rest is over>";
    // Like `decode`, but it returns everything the decoder gave, because replies and dropped input
    // matter here as well.
    const auto decodeTails = [&](const std::vector<std::string>& input) {
        KeyDecoder decoder;
        DecodedInput decoded;
        for (const std::string& chunk : input) {
            if (chunk == kPause) {
                decoder.expire(decoded);
            } else if (chunk == tail) {
                // The order counts: `expire` first turns the held ESC into the Escape key, then
                // `dropEscapeTail` announces that the next bytes may be the rest of the key it was
                // cut from.
                decoder.expire(decoded);
                decoder.dropEscapeTail();
            } else if (chunk == tailOver) {
                decoder.endEscapeTail();
            } else {
                decoder.feed(chunk, decoded);
            }
        }
        return decoded;
    };
    // In each row the first key is the Escape already given. What follows without an ESC of its
    // own is dropped up to the end of one key, so `[C` vanishes and the next a is typed. A pause
    // ends a rest consisting of `O`, after which P is a letter again. The end of the time counts
    // only if nothing of the rest has come: after `[` the C is still dropped.
    const struct {
        const char* what;
        std::vector<std::string> input;
        std::vector<KeyText> keys;
    } cases[] = {
        {"an arrow", {"\x1b", tail, "[C", "a"}, {chr(27), chr('a')}},
        {"F5 in pieces", {"\x1b", tail, "[1", "5~", "b"}, {chr(27), chr('b')}},
        {"F1 as SS3, and its P after a pause", {"\x1b", tail, "O", kPause, "P"}, {chr(27), chr('P')}},
        {"Alt+x", {"\x1b", tail, "x", "c"}, {chr(27), chr('c')}},
        {"Alt+e with acute", {"\x1b", tail, "\xc3\xa9", "d"}, {chr(27), chr('d')}},
        {"a key of its own", {"\x1b", tail, "\x1b[A"}, {chr(27), ext(0x48)}},
        {"Escape again", {"\x1b", tail, "\x1b", kPause}, {chr(27), chr(27)}},
        {"the time for the rest over", {"\x1b", tail, tailOver, "x"}, {chr(27), chr('x')}},
        {"over only once the rest began", {"\x1b", tail, "[", tailOver, "C", "e"}, {chr(27), chr('e')}},
        {"a paste as the rest", {"\x1b", tail, "[200~x\x1b[201~", "f"}, {chr(27), chr('f')}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(decodeTails(c.input).keys), show(c.keys)) << c.what;

    // Only keys are dropped as a tail. A reply cannot have been typed, so it is passed on even
    // when its ESC was taken for the Escape key.
    const DecodedInput answer = decodeTails({"\x1b", tail, "[?1u"});
    EXPECT_EQ(answer.replies.size(), 1u) << "an answer split off is still an answer";
    const DecodedInput colour = decodeTails({"\x1b", tail, "]4;1;rgb:cd/00/00\x07", "g"});
    EXPECT_EQ(colour.replies.size(), 1u) << "a string split off too";
    EXPECT_EQ(show(colour.keys), show({chr(27), chr('g')}));
    const DecodedInput arrow = decodeTails({"\x1b", tail, "[C"});
    ASSERT_EQ(arrow.dropped.size(), 1u);
    // The ESC is not among the dropped bytes, as it was already given out as a key.
    EXPECT_EQ(arrow.dropped[0].bytes, "[C");
    EXPECT_EQ(arrow.dropped[0].reason, DropReason::escapeTail);
}

// Mouse reporting an earlier program left on gives no keys in any of its
// encodings; the SGR one's reports are the pointer's.
TEST(KeyDecoder, MouseReportsGiveNoKeys) {
    // The old encoding has ESC [ M and then exactly three bytes, which may have any value: they
    // must not be read as letters or as the start of a UTF-8 character, and the byte after them is
    // a key again.
    expectCases({
        {"the old encoding", {"\x1b[M #%a"}, {chr('a')}},
        {"its bytes beyond ASCII", {"\x1b[M\xe0\xff\x80", "b"}, {chr('b')}},
        {"split", {"\x1b[", "M", " #", "%c"}, {chr('c')}},
        {"urxvt's", {"\x1b[32;10;5Md"}, {chr('d')}},
        {"SGR", {"\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<35;11;6M\x1b[<64;1;1Me"}, {chr('e')}},
    });
    KeyDecoder decoder;
    DecodedInput decoded;
    // In the SGR form the numbers are button, x and y, and the last letter tells a press, `M`,
    // from a release, `m`. The third report is split across two reads. Column 300 shows that
    // positions are not limited to what fits in one byte.
    decoder.feed("\x1b[<0;10;5M\x1b[<2;300;1m\x1b[<", decoded);
    decoder.feed("32;11;6M", decoded);
    ASSERT_EQ(decoded.mouse.size(), 3u);
    EXPECT_EQ(decoded.mouse[0].button, 0);
    EXPECT_EQ(decoded.mouse[0].x, 10);
    EXPECT_EQ(decoded.mouse[0].y, 5);
    EXPECT_FALSE(decoded.mouse[0].released);
    EXPECT_EQ(decoded.mouse[1].button, 2);
    EXPECT_EQ(decoded.mouse[1].x, 300);
    EXPECT_TRUE(decoded.mouse[1].released);
    // The button number is handed on as sent, with the 32 that marks a movement still in it.
    EXPECT_EQ(decoded.mouse[2].button, 32);
    EXPECT_TRUE(decoded.keys.empty());
    // Among keys, each report says how many came before it: the order typed.
    DecodedInput mixed;
    // One key comes before the first report and three before the second, so a caller can merge
    // keys and reports back into the order they were typed.
    decoder.feed("a\x1b[<0;1;1Mbc\x1b[<0;1;1m", mixed);
    ASSERT_EQ(mixed.mouse.size(), 2u);
    EXPECT_EQ(mixed.mouse[0].afterKeys, 1u);
    EXPECT_EQ(mixed.mouse[1].afterKeys, 3u);
}

// What the decoder gives no key for, with the bytes and why, for the key
// probe: in the order it came among the keys.
TEST(KeyDecoder, WhatGivesNoKeyIsNamedWithWhy) {
    // Each input must give exactly one dropped piece, whose `bytes` are those of the input alone.
    // In the row cut by a carriage return, the return is not part of the piece, since it is a key
    // itself. The first row is what Alt+x becomes when 128 is added to the letter: 120 + 128 =
    // 248, which is ø, a character the code page lacks.
    const struct {
        const char* what;
        std::string input;
        std::string bytes;
        DropReason reason;
    } cases[] = {
        {"Alt+x as xterm sends it without metaSendsEscape", "\xc3\xb8", "\xc3\xb8",
         DropReason::notInCodePage},
        {"Super+Up", "\x1b[1;9A", "\x1b[1;9A", DropReason::noPcKey},
        {"F13", "\x1b[25~", "\x1b[25~", DropReason::noPcKey},
        {"Alt with a character the code page has", "\x1b\xc3\xa9", "\x1b\xc3\xa9", DropReason::noPcKey},
        {"a sequence cut by a control character", "\x1b[1;5\r", "\x1b[1;5", DropReason::broken},
        {"a stray continuation byte", "\x80", "\x80", DropReason::broken},
        {"a paste", "\x1b[200~ab\x1b[201~", "\x1b[200~ab\x1b[201~", DropReason::paste},
        {"an old mouse report", "\x1b[M #%", "\x1b[M #%", DropReason::mouseReport},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        DecodedInput decoded;
        // The k in front makes `afterKeys` 1 instead of 0, and the z behind shows that nothing of
        // the following input is taken into the dropped piece.
        decoder.feed("k" + c.input + "z", decoded);
        ASSERT_EQ(decoded.dropped.size(), 1u) << c.what;
        EXPECT_EQ(decoded.dropped[0].bytes, c.bytes) << c.what;
        EXPECT_EQ(decoded.dropped[0].length, c.bytes.size()) << c.what;
        EXPECT_EQ(decoded.dropped[0].reason, c.reason) << c.what << ": " << dropReasonText(c.reason);
        EXPECT_EQ(decoded.dropped[0].afterKeys, 1u) << c.what;
    }
    KeyDecoder decoder;
    DecodedInput decoded;
    // 100 characters and two markers of 6 bytes each make 112. `bytes` is cut at `kMaxBytesKept`,
    // while `length` goes on counting, so a huge paste costs little memory and is still reported
    // at its true size.
    decoder.feed("\x1b[200~" + std::string(100, 'x') + "\x1b[201~", decoded);
    ASSERT_EQ(decoded.dropped.size(), 1u);
    EXPECT_EQ(decoded.dropped[0].bytes.size(), DroppedInput::kMaxBytesKept);
    EXPECT_EQ(decoded.dropped[0].length, 112u) << "a long paste counted whole";
}

// The strings terminals send as answers (OSC, APC, PM, SOS) are taken
// whole, to BEL or ST, whenever they come: none of their bytes is a key.
TEST(KeyDecoder, StringsFromTheTerminalGiveNoKeys) {
    // A string body of exactly the greatest length. With BEL after it the string is still taken
    // whole; without an end, the next byte is one too many, and that byte, the g, is already given
    // as a key.
    const std::string longest(KeyDecoder::kLongestString, 'x');
    // A string runs to BEL or to ESC and a backslash, across any reads and pauses. Any other use
    // of ESC inside it ends the string and starts a new sequence, so a lost terminator costs no
    // more than the string itself.
    expectCases({
        {"a background colour's answer, to BEL",
         {"a\x1b]11;rgb:ffff/ffff/ffff\x07"
          "b"},
         {chr('a'), chr('b')}},
        {"to ST",
         {"\x1b]10;rgb:0000/0000/0000\x1b\\"
          "b"},
         {chr('b')}},
        {"split across reads", {"\x1b]11;rgb:ff", "ff/ffff/ff", "ff\x07", "c"}, {chr('c')}},
        {"split after its start",
         {"\x1b]",
          "11;rgb:ffff/ffff/ffff\x07"
          "c"},
         {chr('c')}},
        {"APC",
         {"\x1b_Gi=31;OK\x1b\\"
          "d"},
         {chr('d')}},
        {"PM",
         {"\x1b^privacy\x1b\\"
          "d"},
         {chr('d')}},
        {"SOS",
         {"\x1bXstart of string\x07"
          "d"},
         {chr('d')}},
        {"a pause inside changes nothing",
         {"\x1b]11;rgb", kPause,
          ":0/0/0\x07"
          "e"},
         {chr('e')}},
        {"an ESC that starts a key ends it", {"\x1b]11;rgb\x1b[A"}, {ext(0x48)}},
        {"the longest is still taken whole",
         {"\x1b]" + longest +
          "\x07"
          "f"},
         {chr('f')}},
        // One that never ends is given up past the longest: keys again.
        {"one longer is given up", {"\x1b]" + longest, "gh"}, {chr('g'), chr('h')}},
        // With nothing after it, a pause ends the start: ESC X is Alt+Shift+X.
        {"Alt+Shift+X", {"\x1bX", kPause, "i"}, {ext(0x2d), chr('i')}},
        {"ESC ] alone", {"\x1b]", kPause, "i"}, {chr('i')}},
    });
}

// Random bytes, also cut into random reads with random pauses, must give
// only well-formed key texts and leave the decoder able to go on.
TEST(KeyDecoder, MillionsOfRandomBytes) {
    // A fixed seed, so that a failing run can be repeated with the same standard library.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byteOf(0, 255);
    std::uniform_int_distribution<int> chunkLength(1, 64);
    std::uniform_int_distribution<int> pauseOneIn(0, 7);
    // Escape-heavy input reaches the sequence states far more often.
    const std::string alphabet = "\x1b[O;0123456789~u$^@ABCDPQRSZ\xc3\xe2\x80\xbf";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);

    KeyDecoder decoder;
    DecodedInput decoded;
    long long bytesFed = 0;
    long long keysDecoded = 0;
    for (int round = 0; bytesFed < 2'000'000; ++round) {
        std::string chunk(static_cast<std::size_t>(chunkLength(random)), '\0');
        // Every other round draws from the alphabet above instead of all 256 byte values.
        const bool escapeHeavy = round % 2 == 1;
        for (char& byte : chunk)
            byte = static_cast<char>(escapeHeavy ? alphabet[pick(random)] : byteOf(random));
        decoder.feed(chunk, decoded);
        // A pause follows about one chunk in eight. Right after it the decoder must not be waiting
        // for another, or a caller would wait for ever.
        if (pauseOneIn(random) == 0) {
            decoder.expire(decoded);
            ASSERT_FALSE(decoder.waiting());
        }
        bytesFed += static_cast<long long>(chunk.size());
        // Input may not multiply: a chunk gives at most one key for each of its bytes and one
        // more. This holds only because the keys are cleared at the end of each round.
        ASSERT_LE(decoded.keys.size(), chunk.size() + 1);
        for (const KeyText& key : decoded.keys) {
            // The two shapes a key text may have: one byte other than NUL, or a NUL followed by
            // one scan code, which may be any value.
            const bool character = key.size() == 1 && key[0] != '\0';
            const bool extended = key.size() == 2 && key[0] == '\0';
            ASSERT_TRUE(character || extended) << show({key});
        }
        keysDecoded += static_cast<long long>(decoded.keys.size());
        decoded.keys.clear();
    }
    EXPECT_GT(keysDecoded, 0);
    // Brings the decoder out of whatever state the random input left it in: `expire` settles a
    // held ESC and `endPaste` an open paste. A sequence or string still open is cut off by the ESC
    // of the Up key fed next, so Up and a must both come through.
    decoder.expire(decoded);
    if (decoder.pasting()) decoder.endPaste();
    decoded.keys.clear();
    decoder.feed(
        "\x1b[A"
        "a",
        decoded);
    EXPECT_EQ(show(decoded.keys), show({ext(0x48), chr('a')}));
}

}  // namespace
}  // namespace glow
