/*
 * Decides whether a text can go into a message unchanged, and writes it in quotes with escapes
 * where it cannot. The check runs the strict UTF-8 decoder over the text and stops at the first
 * byte or character that disqualifies it. The escaping works on single bytes, so it does not need
 * valid UTF-8.
 */
#include "platform/text/shown_text.h"

#include <cstdint>

#include "platform/text/utf8.h"

namespace glow {

bool printsAsItReads(std::string_view text, ShownCharacters characters) {
    Utf8Decoder decoder;
    for (const char c : text) {
        switch (decoder.take(static_cast<std::uint8_t>(c))) {
            case Utf8Decoder::Step::more: break;
            case Utf8Decoder::Step::character: {
                const char32_t character = decoder.character();
                if (character < 0x20 || (character >= 0x7f && character < 0xa0)) return false;
                if (character >= 0x80 && characters == ShownCharacters::ascii) return false;
                break;
            }
            case Utf8Decoder::Step::invalid:
            case Utf8Decoder::Step::cutShort: return false;
        }
    }
    // A text that ends inside a character, such as a lone E2, has met no invalid step, so this
    // check is what refuses it. An empty text passes.
    return !decoder.inCharacter();
}

std::string quotedWord(std::string_view word, std::size_t most) {
    std::string out = "'";
    for (const char c : word.substr(0, most)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            static constexpr char kHexDigits[] = "0123456789abcdef";
            out += "\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xf];
        }
    }
    // `most` counts bytes of `word`, not of the output: 32 escaped bytes take 128 characters.
    if (word.size() > most) out += "...";
    return out + "'";
}

std::string shownName(std::string_view name, ShownCharacters characters) {
    return printsAsItReads(name, characters) ? std::string(name) : quotedWord(name, std::string_view::npos);
}

std::string quotedName(std::string_view name) {
    return printsAsItReads(name) ? "'" + std::string(name) + "'" : quotedWord(name, std::string_view::npos);
}

}  // namespace glow
