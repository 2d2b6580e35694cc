#pragma once

// Code page 437, the PC's character set, against Unicode.

#include <cstdint>
#include <optional>

namespace glow {

// The Unicode character that shows glyph `code`: the graphic forms for 1..31
// and 127 (a smiling face for 1, a house for 127), a space for the blank
// glyphs 0 and 32, a no-break space for 255.
char32_t unicodeOfGlyph(std::uint8_t code);

// The character code of a typed Unicode character: printable ASCII as it is,
// the characters of codes 128..255 (and a few look-alikes: Greek beta for
// 225, micro sign for 230), and nothing for characters the code page lacks.
// Control characters are the hosts' business and give nothing here.
std::optional<std::uint8_t> codeOfTypedCharacter(char32_t character);

// A printable ASCII character (32..126) that stands in for glyph `code` where
// only ASCII can be shown: printable ASCII as it is, letters with accents as
// the plain letter, lines and corners of boxes as '-', '|', '=' and '+',
// shades and blocks as characters of about their weight.
char asciiStandInOfGlyph(std::uint8_t code);

}  // namespace glow
