#pragma once

// PNG files as their chunks: the signature, then chunks of a length, a
// four-letter name, the data and a CRC-32 of name and data, up to IEND. The
// one walker of a PNG's chunks and the one writer of a chunk, for the
// desktop and the page alike (the page has no zlib, so the CRC is this
// file's own).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/screen/reference_data.h"

namespace glow {

inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool hasPngSignature(std::span<const std::uint8_t> bytes);

// PNG's (and zlib's) CRC-32.
std::uint32_t pngCrc(std::span<const std::uint8_t> bytes);

struct PngChunk {
    std::string_view name;
    std::span<const std::uint8_t> data;
    bool crcMatches = true;
};

// The chunks from the first to IEND, which is the last one given. Throws
// BoardFormatError for a file without the signature or cut short.
std::vector<PngChunk> pngChunks(std::span<const std::uint8_t> bytes);

void appendPngChunk(std::vector<std::uint8_t>& png, std::string_view name,
                    std::span<const std::uint8_t> data);

std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at);

inline constexpr std::uint8_t kIndexedColour = 3;  // IHDR's colour type of a picture with a palette

// A picture's chunks as the board's rule reads them, their CRCs checked.
struct PngParts {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t colourType = 0;
    std::span<const std::uint8_t> header;
    std::optional<std::span<const std::uint8_t>> boardChunk;
    std::optional<std::span<const std::uint8_t>> palette;
    std::vector<std::span<const std::uint8_t>> imageData;
};

// Throws BoardFormatError: no header, a CRC that does not match.
PngParts partsOfPng(std::span<const std::uint8_t> bytes);

// A picture whose pixels are a decoder's to read: `png` is the picture with
// the chunks that could change its colours (gamma, colour profiles,
// transparency) left out and, for a picture with a palette, each palette
// entry made the grey of its own index, so that a decoder that gives
// colours alone (the browser's) still tells every index apart.
struct PixelsToDecode {
    std::vector<std::uint8_t> png;
    std::vector<Rgb8> palette;  // the picture's own palette; empty for one without
};

// Throws BoardFormatError: no pixels, no palette where one is needed.
PixelsToDecode pixelsToDecode(const PngParts& parts);

}  // namespace glow
