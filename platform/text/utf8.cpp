/*
 * Turns UTF-8 bytes into code points and back, and counts and cuts text by characters. The decoder
 * is a state machine fed one byte per call: the lead byte sets how many bytes must follow and
 * which range the next may have, and each following byte adds six bits. Counting and cutting do
 * not decode; they look for bytes that are not of the form 10xxxxxx, so they also work on
 * malformed text.
 */
#include "platform/text/utf8.h"

namespace glow {

Utf8Decoder::Step Utf8Decoder::take(std::uint8_t byte) {
    if (bytesLeft_ > 0) {
        if (byte < lowestNext_ || byte > highestNext_) {
            // Leaves the decoder idle, so the caller can pass the same byte again as the start of
            // a new character.
            bytesLeft_ = 0;
            return Step::cutShort;
        }
        // For E2 82 AC the value goes from 2 to 82 and then to 20AC, in hex. A range narrowed by
        // the lead byte holds for the second byte alone, hence the return to 80..BF.
        character_ = (character_ << 6) | (byte & 0x3fu);
        lowestNext_ = 0x80;
        highestNext_ = 0xbf;
        return --bytesLeft_ > 0 ? Step::more : Step::character;
    }
    lowestNext_ = 0x80;
    highestNext_ = 0xbf;
    if (byte < 0x80) {
        character_ = byte;
        return Step::character;
    }
    if (byte >= 0xc2 && byte <= 0xdf) {
        bytesLeft_ = 1;
        character_ = byte & 0x1fu;
    } else if (byte >= 0xe0 && byte <= 0xef) {
        bytesLeft_ = 2;
        character_ = byte & 0x0fu;
        if (byte == 0xe0) lowestNext_ = 0xa0;   // no overlong forms
        if (byte == 0xed) highestNext_ = 0x9f;  // no surrogates
    } else if (byte >= 0xf0 && byte <= 0xf4) {
        bytesLeft_ = 3;
        character_ = byte & 0x07u;
        if (byte == 0xf0) lowestNext_ = 0x90;   // no overlong forms
        if (byte == 0xf4) highestNext_ = 0x8f;  // nothing above 10FFFF
    } else {
        return Step::invalid;  // 80..C1 and F5..FF start no character
    }
    return Step::more;
}

std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> characters;
    Utf8Decoder decoder;
    for (const char unit : text) {
        const auto byte = static_cast<std::uint8_t>(unit);
        Utf8Decoder::Step step = decoder.take(byte);
        // One retry is enough: after cutShort no character is begun, so the second call cannot
        // return it again. Without it, the A in E2 41 would be lost.
        if (step == Utf8Decoder::Step::cutShort) step = decoder.take(byte);
        if (step == Utf8Decoder::Step::character) characters.push_back(decoder.character());
    }
    return characters;
}

void appendUtf8(std::string& text, char32_t character) {
    const auto c = static_cast<std::uint32_t>(character);
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xc0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xe0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        text += static_cast<char>(0xf0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (c & 0x3f));
    }
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text)
        count += (static_cast<unsigned char>(byte) & 0xc0) != 0x80 ? 1 : 0;
    return count;
}

namespace {

bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xc0) != 0x80; }

// Where the character numbered `index` (from 0) begins; the end of the text
// where there are no more.
std::size_t characterStart(std::string_view text, std::size_t index) {
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // `seen` advances on start bytes alone, since && skips the increment for the others.
        if (startsCharacter(text[at]) && seen++ == index) return at;
    }
    return text.size();
}

}  // namespace

std::string_view firstCharacters(std::string_view text, std::size_t count) {
    return text.substr(0, characterStart(text, count));
}

std::string_view lastCharacters(std::string_view text, std::size_t count) {
    const std::size_t total = characterCount(text);
    // Also keeps the unsigned subtraction below from wrapping.
    if (total <= count) return text;
    return text.substr(characterStart(text, total - count));
}

}  // namespace glow
