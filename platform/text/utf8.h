#pragma once

// Strict UTF-8 decoding: only the shortest form of each character, no
// surrogates (D800..DFFF), nothing above 10FFFF. Bytes are taken one at a
// time, so input split anywhere (a terminal's reads) decodes alike. And the
// one encoder, for what the program writes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glow {

class Utf8Decoder {
public:
    enum class Step {
        more,       // the byte begins or continues a character: more must come
        character,  // the byte ends a character (or is ASCII): see character()
        invalid,    // the byte starts no character (a stray continuation
                    // byte, C0, C1, F5..FF) and is dropped
        cutShort,   // the byte cannot continue the character begun, which is
                    // dropped; the byte itself is not taken: take it again
    };

    Step take(std::uint8_t byte);
    // The character the last Step::character finished.
    char32_t character() const { return character_; }
    // Whether a character is begun and unfinished.
    bool inCharacter() const { return bytesLeft_ > 0; }
    // Drops an unfinished character.
    void reset() { bytesLeft_ = 0; }

private:
    char32_t character_ = 0;
    int bytesLeft_ = 0;
    std::uint8_t lowestNext_ = 0x80;  // the range allowed for the next byte
    std::uint8_t highestNext_ = 0xbf;
};

// The characters of `text`; malformed bytes and a character cut off at the
// end are skipped.
std::vector<char32_t> decodeUtf8(std::string_view text);

// Appends the UTF-8 form of `character`, a Unicode scalar value.
void appendUtf8(std::string& text, char32_t character);

// The characters (code points) in `text`, as a terminal counts them to place
// it: each byte that does not continue a sequence starts one.
std::size_t characterCount(std::string_view text);

// The first `count` characters of `text`, and the last, counted as
// characterCount counts them: a cut never falls inside a character.
std::string_view firstCharacters(std::string_view text, std::size_t count);
std::string_view lastCharacters(std::string_view text, std::size_t count);

// Whether `value` is a Unicode scalar value: 0..10FFFF without surrogates.
constexpr bool isUnicodeScalar(std::uint32_t value) {
    return value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
}

}  // namespace glow
