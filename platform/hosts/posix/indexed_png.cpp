#include "platform/hosts/posix/indexed_png.h"

#include <png.h>

#include "platform/boards/board_chunk.h"
#include "platform/boards/board_format.h"
#include "platform/boards/png_chunks.h"
#include "platform/hosts/posix/board_file.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

// The board chunk goes in front of the first IDAT chunk, where a reader finds
// it before the image data. The simplified interface that encodes the picture
// writes no chunks of its own, so the chunk is put into its bytes: length,
// name, data, and the CRC of name and data.
void insertBoardChunk(PngBytes& png, const Board& board) {
    std::size_t at = kPngSignature.size();
    for (const PngChunk& chunk : pngChunks(png)) {
        if (chunk.name == "IDAT") break;
        at += 12 + chunk.data.size();
    }
    PngBytes chunk;
    appendPngChunk(chunk, kBoardChunkName, boardChunkData(board));
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
}

}  // namespace

PngBytes encodeScreenPng(const Screen& screen, const std::optional<Board>& board) {
    return encodePixelsPng(screen.pixels(), screen.palette(), board);
}

// Encodes with libpng's simplified interface, which reports failures by its
// result instead of jumping out. The buffer is sized for the largest result
// up front so that the picture is compressed once.
PngBytes encodePixelsPng(const ScreenPixels& pixels, const std::array<Rgb6, 256>& palette,
                         const std::optional<Board>& board) {
    const std::array<Rgb8, 256> colourMap = widenPalette(palette);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 256;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    PngBytes bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), kScreenWidth,
                                   colourMap.data())) {
        throw PngError(std::string("cannot encode the picture: ") + image.message);
    }
    bytes.resize(size);
    if (board) insertBoardChunk(bytes, *board);
    return bytes;
}

DecodedPixels decodePixels(const PixelsToDecode& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const auto fail = [&image](const char* what) {
        const std::string message = image.message;
        png_image_free(&image);
        throw BoardFormatError(std::string("the PNG file is damaged (") + what +
                               (message.empty() ? "" : ": " + message) + ")");
    };
    if (!png_image_begin_read_from_memory(&image, picture.png.data(), picture.png.size())) fail("its header");
    image.format = PNG_FORMAT_RGBA;
    // The gamma chunks are left out: levels are taken as they are, 16-bit ones too.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    DecodedPixels pixels{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    pixels.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) fail("its pixels");
    return pixels;
}

IndexedImage readIndexedPng(const std::string& path) {
    constexpr std::size_t kLargestPicture = 64 * 1024 * 1024;
    const std::string name = shownName(path);
    try {
        const std::vector<std::uint8_t> bytes = readWholeFile(path, kLargestPicture);
        if (bytes.size() > kLargestPicture) throw PngError(name + ": too large for a picture of the tests");
        const PngParts parts = partsOfPng(bytes);
        if (parts.colourType != kIndexedColour || parts.bitDepth != 8 || parts.header[12] != 0)
            throw PngError(name + ": not an 8-bit indexed PNG");
        const PixelsToDecode picture = pixelsToDecode(parts);
        const DecodedPixels decoded = decodePixels(picture);
        IndexedImage image{decoded.width, decoded.height, {}, {}};
        for (const Rgb8 colour : picture.palette)
            image.palette.push_back({colour.r, colour.g, colour.b});
        image.pixels.reserve(decoded.rgba.size() / 4);
        for (std::size_t i = 0; i < decoded.rgba.size(); i += 4)
            image.pixels.push_back(decoded.rgba[i]);
        return image;
    } catch (const std::runtime_error& error) {
        if (dynamic_cast<const PngError*>(&error) != nullptr) throw;
        throw PngError(name + ": " + error.what());
    }
}

}  // namespace glow
