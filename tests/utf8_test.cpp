/*
 * Holds the UTF-8 functions to the edges of the encoding: whole strings through decodeUtf8, a
 * round trip through appendUtf8 and characterCount, and a Utf8Decoder fed byte by byte. Malformed
 * bytes vanish from the decoded text, with no replacement character in their place. The decoder
 * keeps a begun character between calls of take(), so the order of those calls matters.
 */
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glow {
namespace {

TEST(Utf8, DecodesOnlyWellFormedCharacters) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<char32_t> characters;
    };
    // The '|' after malformed bytes shows that decoding picks up again at the next good character.
    // It also ends the hex escape before it, since it is no hex digit.
    const Case cases[] = {
        {"ASCII", "a~\x7f", {'a', '~', 0x7f}},
        {"the shortest and longest of each length",
         "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
         {0x80, 0x7ff, 0x800, 0xffff, 0x10000, 0x10ffff}},
        {"around the surrogates", "\xed\x9f\xbf\xee\x80\x80", {0xd7ff, 0xe000}},
        {"overlong forms", "\xc0\x80\xc1\xbf\xe0\x80\xaf\xe0\x9f\xbf\xf0\x8f\xbf\xbf|", {'|'}},
        {"surrogates", "\xed\xa0\x80\xed\xbf\xbf|", {'|'}},
        {"beyond 10FFFF", "\xf4\x90\x80\x80\xf5\x80\x80\x80\xff|", {'|'}},
        {"stray continuation bytes", "\x80\xbf|\xbf", {'|'}},
        {"a character cut by another", "\xc3(\xe2\x96\xc3\xa9", {'(', 0xe9}},
        {"a character cut off at the end", "a\xf0\x9f\x98", {'a'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeUtf8(c.bytes), c.characters) << c.what;
}

// What is encoded decodes to itself, at the ends of each length.
TEST(Utf8, EncodesWhatItDecodes) {
    const std::vector<char32_t> characters = {0,      0x7f,   0x80,   0x7ff,   0x800,
                                              0xd7ff, 0xe000, 0xffff, 0x10000, 0x10ffff};
    std::string text;
    for (const char32_t character : characters)
        appendUtf8(text, character);
    // 1 byte each for 0 and 0x7f, 2 for 0x80 and 0x7ff, 3 for the four from 0x800 to 0xffff, 4 for
    // the last two: 26 bytes.
    EXPECT_EQ(text.size(), 2 + 2 * 2 + 4 * 3 + 2 * 4);
    EXPECT_EQ(decodeUtf8(text), characters);
    EXPECT_EQ(characterCount(text), characters.size());
}

// The terminal decodes its reads as they come: a character may end in the
// next read, and a byte that cuts one short is taken again by the caller.
TEST(Utf8, TakesOneByteAtATime) {
    using Step = Utf8Decoder::Step;
    Utf8Decoder decoder;
    EXPECT_EQ(decoder.take(0xe2), Step::more);
    EXPECT_TRUE(decoder.inCharacter());
    EXPECT_EQ(decoder.take(0x96), Step::more);
    EXPECT_EQ(decoder.take(0x91), Step::character);
    EXPECT_EQ(decoder.character(), U'\u2591');
    EXPECT_FALSE(decoder.inCharacter());

    EXPECT_EQ(decoder.take(0xc3), Step::more);
    // The cut drops 0xc3 but does not use up 0x1b, which gives its character when taken a second
    // time.
    EXPECT_EQ(decoder.take(0x1b), Step::cutShort);
    EXPECT_FALSE(decoder.inCharacter());
    EXPECT_EQ(decoder.take(0x1b), Step::character);
    EXPECT_EQ(decoder.take(0x80), Step::invalid);
    EXPECT_EQ(decoder.take(0xf0), Step::more);
    // Without the reset, 'x' would cut short the character begun by 0xf0.
    decoder.reset();
    EXPECT_EQ(decoder.take('x'), Step::character);
    EXPECT_EQ(decoder.character(), U'x');
}

TEST(Utf8, UnicodeScalarValues) {
    EXPECT_TRUE(isUnicodeScalar(0));
    EXPECT_TRUE(isUnicodeScalar(0xd7ff));
    EXPECT_FALSE(isUnicodeScalar(0xd800));
    EXPECT_FALSE(isUnicodeScalar(0xdfff));
    EXPECT_TRUE(isUnicodeScalar(0x10ffff));
    EXPECT_FALSE(isUnicodeScalar(0x110000));
}

}  // namespace
}  // namespace glow
