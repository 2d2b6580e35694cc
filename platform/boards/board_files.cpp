/*
 * Decides what a file's bytes are and turns them into a board, or into a BoardFormatError that
 * says why not. readBoardFileBytes tests in a fixed order: other known kinds, size, PNG, then
 * text. For a PNG without a board chunk it returns a PixelsToDecode, which the host hands to
 * boardOfDecodedPixels together with the decoded pixels. The remaining functions word the outcome
 * for the user.
 */
#include "platform/boards/board_files.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/boards/ansi_art.h"
#include "platform/boards/board_chunk.h"
#include "platform/boards/board_of_picture.h"
#include "platform/boards/png_chunks.h"
#include "platform/screen/screen.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

std::string_view textOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The caller makes sure that four bytes follow `at`. Going from the last byte down leaves the
// first in the lowest bits: 36 10 00 00 gives 0x1036, which is 4150.
std::uint32_t littleEndian32(std::string_view text, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<std::uint8_t>(text[at + i]);
    return value;
}

// What a file that is neither a PNG nor text is, by its first bytes.
std::optional<std::string_view> otherKindOf(std::span<const std::uint8_t> bytes) {
    const std::string_view text = textOf(bytes);
    const auto at = [&](std::size_t offset, std::string_view magic) {
        return text.size() >= offset + magic.size() && text.substr(offset, magic.size()) == magic;
    };
    if (at(0, "\xff\xd8\xff")) return "a JPEG picture";
    if (at(0, "GIF87a") || at(0, "GIF89a")) return "a GIF picture";
    if (at(0, "RIFF") && at(8, "WEBP")) return "a WebP picture";
    if (at(0, "%PDF-")) return "a PDF document";
    // Text can begin with these two letters as well, so the length stored at byte 2 must also
    // equal the file's.
    if (at(0, "BM") && text.size() >= 6 && littleEndian32(text, 2) == text.size()) return "a BMP picture";
    // The explicit length keeps the NUL byte in the signature; a plain literal would end at it.
    if (at(0, std::string_view("II*\0", 4)) || at(0, std::string_view("MM\0*", 4))) return "a TIFF picture";
    if (at(4, "ftypavif") || at(4, "ftypavis")) return "an AVIF picture";
    if (at(4, "ftypheic") || at(4, "ftypmif1")) return "a HEIF picture";
    if (at(0, "8BPS")) return "a Photoshop picture";
    if (at(0, std::string_view("PK\x03\x04", 4))) return "a ZIP archive";
    if (at(0, "\x1f\x8b")) return "a gzip archive";
    if (at(0, "\xff\xfe") || at(0, "\xfe\xff")) return "UTF-16 text";
    return std::nullopt;
}

// ANSI art and terminal text hold no NUL byte; other files nearly always do.
bool mayBeText(std::span<const std::uint8_t> bytes) {
    // A SAUCE record has binary fields that can hold NUL bytes, so its presence settles the
    // question before the search for one.
    return hasSauceRecord(textOf(bytes)) || std::find(bytes.begin(), bytes.end(), 0) == bytes.end();
}

}  // namespace

FileContent readBoardFileBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) throw BoardFormatError("the file is empty");
    // Comes before the size check, so that a large JPEG is named as a JPEG, not called too large.
    const auto kind = otherKindOf(bytes);
    if (kind)
        throw OtherFileKindError(std::string(*kind) + "; the editor opens its own PNG pictures and ANSI art");
    if (bytes.size() > kLargestBoardFile) {
        if (!hasPngSignature(bytes) && !mayBeText(bytes))
            throw BoardFormatError("neither a PNG picture nor ANSI art");
        throw BoardFormatError("the file is too large for a board");
    }
    if (hasPngSignature(bytes)) {
        const PngParts parts = partsOfPng(bytes);
        // The chunk decides before the picture's size is looked at; a damaged one throws, and the
        // pixels are not tried instead.
        if (parts.boardChunk) return BoardReading{boardOfChunkData(*parts.boardChunk), {}};
        if (parts.width != kScreenWidth || parts.height != kScreenHeight) {
            throw BoardFormatError("a picture of " + std::to_string(parts.width) + " x " +
                                   std::to_string(parts.height) + " pixels, not of the 320 x 200 screen");
        }
        return pixelsToDecode(parts);
    }
    try {
        return readAnsiArt(textOf(bytes));
    } catch (const BoardFormatError&) {
        // For a binary file the text reader's cause, such as a cut escape sequence, would mislead,
        // so a general message replaces it.
        if (!mayBeText(bytes)) throw BoardFormatError("neither a PNG picture nor ANSI art");
        throw;
    }
}

BoardReading boardOfDecodedPixels(const PixelsToDecode& picture, std::span<const std::uint8_t> rgba,
                                  int width, int height) {
    if (width != kScreenWidth || height != kScreenHeight) {
        throw BoardFormatError("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels, not of the 320 x 200 screen");
    }
    constexpr std::size_t kPixels = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;
    if (rgba.size() != 4 * kPixels) throw BoardFormatError("the picture's pixels are cut short");
    PicturePixels pixels;
    pixels.colours.resize(kPixels);
    // Without a palette, rgba holds the colours themselves; with one, the first of each pixel's
    // four bytes is an index into it.
    if (picture.palette.empty()) {
        for (std::size_t i = 0; i < kPixels; ++i)
            pixels.colours[i] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
        return {boardOfPicture(pixels), {}};
    }
    // The palette's own colour numbers, where its colours are the VGA's.
    static const std::array<Rgb8, 256> vga = widenPalette(kDefaultPalette);
    bool vgaPalette = true;
    std::vector<std::uint8_t> numbers(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
        const std::uint8_t index = rgba[4 * i];
        if (index >= picture.palette.size())
            throw BoardFormatError("a pixel's colour is not in the picture's palette");
        numbers[i] = index;
        pixels.colours[i] = picture.palette[index];
        // Compares just the entries that pixels use, so unused ones may differ; a single mismatch
        // drops the numbers for the whole picture.
        vgaPalette = vgaPalette && picture.palette[index] == vga[index];
    }
    // The numbers keep apart colours that look the same: 31 stays 31, where its colour alone would
    // be read as 15, the lowest board colour showing it.
    if (vgaPalette) pixels.colourNumbers = std::move(numbers);
    return {boardOfPicture(pixels), {}};
}

std::string openedNoticeEnd(std::string_view note, bool afterTitle) {
    std::string end;
    if (!note.empty()) end = ": " + std::string(note);
    // A colon opens the first part and a semicolon joins the second; with neither part the result
    // stays empty. The std::string is needed because two literals cannot be added.
    if (afterTitle) end += (note.empty() ? ": " : "; ") + std::string("it comes after the title screen");
    return end;
}

std::string otherKindSentence(std::string_view name, const OtherFileKindError& error) {
    return shownName(name) + " is " + error.what();
}

std::string refusalOfFile(std::string_view name, const BoardFormatError& error) {
    // The cast finds the kind because the error comes by reference; a copy made as
    // BoardFormatError would lose it.
    if (const auto* kind = dynamic_cast<const OtherFileKindError*>(&error))
        return otherKindSentence(name, *kind);
    return shownName(name) + " cannot be opened: " + error.what();
}

}  // namespace glow
