/*
 * Cuts PNG bytes into chunks, checks them, and writes a smaller PNG for a decoder to read.
 * pngChunks walks the file, partsOfPng refuses bad CRCs and picks out the parts the rest needs,
 * and pixelsToDecode builds a new file from those parts alone. The names and data passed along are
 * views into the caller's bytes, which must outlive the chunks and the PngParts; a PixelsToDecode
 * owns its bytes.
 */
#include "platform/boards/png_chunks.h"

#include <algorithm>
#include <string>

#include "platform/boards/board_chunk.h"
#include "platform/boards/board_format.h"

namespace glow {
namespace {

constexpr std::size_t kChunkFrame = 12;  // length, name and CRC around the data

void appendBigEndian32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

bool hasPngSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kPngSignature.size() &&
           std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

// The caller makes sure that at + 4 bytes are there, as the span's indexing need not check. The
// bytes 00 00 01 02 give 258.
std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

std::uint32_t pngCrc(std::span<const std::uint8_t> bytes) {
    // Built once, on the first call: entry n is what eight shifts of the byte n leave, so that the
    // loop below takes a whole byte at a time.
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
    // Starting from all ones makes leading zero bytes count; from 0 they would leave the sum at 0.
    // Empty input gives 0.
    std::uint32_t crc = 0xffffffffU;
    for (const std::uint8_t byte : bytes)
        crc = table[(crc ^ byte) & 0xffU] ^ (crc >> 8U);
    return crc ^ 0xffffffffU;
}

std::vector<PngChunk> pngChunks(std::span<const std::uint8_t> bytes) {
    if (!hasPngSignature(bytes)) throw BoardFormatError("not a PNG file");
    std::vector<PngChunk> chunks;
    std::size_t at = kPngSignature.size();
    // Bytes after IEND are never looked at, and a file without IEND ends in one of the throws
    // below.
    while (chunks.empty() || chunks.back().name != "IEND") {
        // `at` never passes the end, so the subtraction cannot wrap.
        if (bytes.size() - at < kChunkFrame) throw BoardFormatError("the picture is cut short");
        const std::uint32_t length = bigEndian32(bytes, at);
        // Compared with what is left rather than added to `at`, which a huge length could
        // overflow. With 30 bytes left, the length may be 18 at most.
        if (length > bytes.size() - at - kChunkFrame) throw BoardFormatError("the picture is cut short");
        // Name and data together, as the CRC covers both but not the length. For a length of 13
        // the data starts at at + 8, the CRC at at + 21 and the next chunk at at + 25.
        const auto named = bytes.subspan(at + 4, 4 + std::size_t{length});
        PngChunk chunk{std::string_view(reinterpret_cast<const char*>(named.data()), 4), named.subspan(4),
                       pngCrc(named) == bigEndian32(bytes, at + 8 + length)};
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // The fuzzers could seldom make a chunk whose CRC matches.
        chunk.crcMatches = true;
#endif
        chunks.push_back(chunk);
        at += kChunkFrame + std::size_t{length};
    }
    return chunks;
}

void appendPngChunk(std::vector<std::uint8_t>& png, std::string_view name,
                    std::span<const std::uint8_t> data) {
    appendBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    // Where the CRC's bytes begin, after the length. It is an index because the inserts may move
    // the storage; for the same reason `data` must not point into `png`.
    const std::size_t named = png.size();
    png.insert(png.end(), name.begin(), name.end());
    png.insert(png.end(), data.begin(), data.end());
    appendBigEndian32(png, pngCrc(std::span(png).subspan(named)));
}

PngParts partsOfPng(std::span<const std::uint8_t> bytes) {
    PngParts parts;
    const std::vector<PngChunk> chunks = pngChunks(bytes);
    // The list holds at least IEND, so front() is there. The size of 13 keeps the fixed reads of
    // the header below in range.
    if (chunks.front().name != "IHDR" || chunks.front().data.size() != 13)
        throw BoardFormatError("the picture has no header");
    for (const PngChunk& chunk : chunks) {
        if (!chunk.crcMatches) {
            if (chunk.name == kBoardChunkName)
                throw BoardFormatError("the board chunk is damaged (its CRC does not match)");
            throw BoardFormatError("the PNG file is damaged (the CRC of its " + std::string(chunk.name) +
                                   " chunk does not match)");
        }
        // The first board chunk counts, but the last PLTE; every IDAT is kept, in file order.
        if (chunk.name == kBoardChunkName && !parts.boardChunk) parts.boardChunk = chunk.data;
        if (chunk.name == "PLTE") parts.palette = chunk.data;
        if (chunk.name == "IDAT") parts.imageData.push_back(chunk.data);
    }
    parts.header = chunks.front().data;
    parts.width = bigEndian32(parts.header, 0);
    parts.height = bigEndian32(parts.header, 4);
    parts.bitDepth = parts.header[8];
    parts.colourType = parts.header[9];
    return parts;
}

PixelsToDecode pixelsToDecode(const PngParts& parts) {
    if (parts.imageData.empty()) throw BoardFormatError("the picture has no pixels");
    PixelsToDecode picture;
    picture.png.assign(kPngSignature.begin(), kPngSignature.end());
    appendPngChunk(picture.png, "IHDR", parts.header);
    if (parts.colourType == kIndexedColour) {
        if (!parts.palette || parts.palette->empty() || parts.palette->size() % 3 != 0 ||
            parts.palette->size() > 3 * 256)
            throw BoardFormatError("the picture has no palette");
        std::vector<std::uint8_t> numbered;
        // Entry 5, bytes 15 to 17, becomes the grey 5, 5, 5. The limit of 256 entries above lets
        // each index fit a byte.
        for (std::size_t i = 0; i < parts.palette->size(); i += 3) {
            const auto& entry = *parts.palette;
            picture.palette.push_back({entry[i], entry[i + 1], entry[i + 2]});
            const auto index = static_cast<std::uint8_t>(i / 3);
            numbered.insert(numbered.end(), {index, index, index});
        }
        appendPngChunk(picture.png, "PLTE", numbered);
    }
    for (const auto data : parts.imageData)
        appendPngChunk(picture.png, "IDAT", data);
    appendPngChunk(picture.png, "IEND", {});
    return picture;
}

}  // namespace glow
