#include "platform/hosts/posix/indexed_png.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/boards/board_chunk.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads with the classic interface, whose errors jump back here; nothing with
// a destructor lives between the setjmp and the jumps.
bool readPalettedRows(std::FILE* file, IndexedImage& image, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "not a readable PNG";
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "not an 8-bit indexed PNG";
        return false;
    }
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    image.palette.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        image.palette[static_cast<std::size_t>(i)] = {entries[i].red, entries[i].green, entries[i].blue};
    }
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        png_read_row(png, &image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width)],
                     nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void appendBigEndian(PngBytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The board chunk goes in front of the first IDAT chunk, where a reader finds
// it before the image data. The simplified interface that encodes the picture
// writes no chunks of its own, so the chunk is put into its bytes: length,
// name, data, and the CRC of name and data.
void insertBoardChunk(PngBytes& png, const Board& board) {
    constexpr std::size_t kSignatureSize = 8;
    std::size_t at = kSignatureSize;
    while (at + 8 <= png.size() && std::memcmp(&png[at + 4], "IDAT", 4) != 0) {
        const std::uint32_t length = (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
                                     (std::uint32_t{png[at + 2]} << 8) | std::uint32_t{png[at + 3]};
        at += 12 + std::size_t{length};
    }
    if (at + 8 > png.size()) throw PngError("cannot add the board to the picture: no image data found");
    const std::vector<std::uint8_t> data = boardChunkData(board);
    PngBytes chunk;
    appendBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), kBoardChunkName, kBoardChunkName + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const auto crc = crc32(crc32(0L, nullptr, 0), &chunk[4], static_cast<uInt>(chunk.size() - 4));
    appendBigEndian(chunk, static_cast<std::uint32_t>(crc));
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

IndexedImage readIndexedPng(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) throw PngError("cannot open " + shownName(path) + ": " + std::strerror(errno));
    IndexedImage image;
    std::string error = "out of memory";
    if (!readPalettedRows(file.get(), image, error)) throw PngError(shownName(path) + ": " + error);
    return image;
}

}  // namespace glow
