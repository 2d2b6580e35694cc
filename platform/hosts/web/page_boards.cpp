#include "platform/hosts/web/page_boards.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/boards/ansi_art.h"
#include "platform/boards/board_chunk.h"
#include "platform/boards/board_of_picture.h"
#include "platform/screen/screen.h"

namespace glow {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {137, 80, 78, 71, 13, 10, 26, 10};

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// PNG's CRC-32 of a chunk's name and data.
std::uint32_t chunkCrc(std::span<const std::uint8_t> bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1U) != 0 ? 0xedb88320U ^ (c >> 1U) : c >> 1U;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xffffffffU;
    for (const std::uint8_t byte : bytes)
        crc = table[(crc ^ byte) & 0xffU] ^ (crc >> 8U);
    return crc ^ 0xffffffffU;
}

// Walks the chunks up to IEND: the board chunk's data, if there is one.
std::optional<Board> boardOfPng(std::span<const std::uint8_t> bytes) {
    std::size_t at = kPngSignature.size();
    bool sized = false;
    while (true) {
        if (bytes.size() - at < 12) throw BoardFormatError("the picture is cut short");
        const std::uint32_t length = bigEndian(bytes, at);
        if (length > bytes.size() - at - 12) throw BoardFormatError("the picture is cut short");
        const auto named = bytes.subspan(at + 4, 4);
        const auto data = bytes.subspan(at + 8, length);
        const std::string_view name(reinterpret_cast<const char*>(named.data()), 4);
        if (!sized) {
            if (name != "IHDR" || length != 13) throw BoardFormatError("the picture has no header");
            const std::uint32_t width = bigEndian(data, 0), height = bigEndian(data, 4);
            if (width != kScreenWidth || height != kScreenHeight) {
                throw BoardFormatError("the picture is " + std::to_string(width) + " x " +
                                       std::to_string(height) + " pixels, not 320 x 200");
            }
            sized = true;
        }
        if (name == kBoardChunkName) {
            if (chunkCrc(bytes.subspan(at + 4, length + 4)) != bigEndian(bytes, at + 8 + length))
                throw BoardFormatError("the board chunk is damaged (its CRC does not match)");
            return boardOfChunkData(data);
        }
        if (name == "IEND") return std::nullopt;
        at += 12 + std::size_t{length};
    }
}

}  // namespace

std::optional<Board> boardOfPageFile(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) throw BoardFormatError("the file is empty");
    if (bytes.size() > kLargestPageFile) throw BoardFormatError("the file is too large for a board");
    if (bytes.size() >= kPngSignature.size() &&
        std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin()))
        return boardOfPng(bytes);
    return boardOfAnsiArt(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Board boardOfDecodedPicture(std::span<const std::uint8_t> rgba, int width, int height) {
    if (width != kScreenWidth || height != kScreenHeight) {
        throw BoardFormatError("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels, not 320 x 200");
    }
    const std::size_t pixels = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;
    if (rgba.size() != pixels * 4) throw BoardFormatError("the picture's pixels are cut short");
    PicturePixels picture;
    picture.colours.reserve(pixels);
    for (std::size_t i = 0; i < pixels; ++i)
        picture.colours.push_back({rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]});
    return boardOfPicture(picture);
}

}  // namespace glow
