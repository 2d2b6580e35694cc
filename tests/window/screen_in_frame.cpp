/*
 * Checks a captured window frame against what it should show. One path samples the frame back into
 * colour numbers, which a caller can mask at the cursor and compare with an expected screen. The
 * other compares frame pixels directly with a notice or picker picture and returns the first
 * mismatch as text, with an empty string for a match. Both go through rgbOf, or the notice
 * drawing, to get 0xRRGGBB values, and no state is kept between calls.
 */
#include "tests/window/screen_in_frame.h"

#include <algorithm>

#include "platform/hosts/posix/indexed_png.h"
#include "platform/hosts/posix/save_notice.h"
#include "platform/hosts/window/notice_overlay.h"
#include "platform/screen/frame_scaling.h"

namespace glow::test {
namespace {

// The colour number whose colour a pixel shows: the expected one when it
// matches (many numbers share black), else the nearest palette colour.
ColourNumber colourShowing(std::uint32_t rgb, ColourNumber expected) {
    // Must come before the search, which would give the lowest of several numbers that share a
    // colour and so report a false difference.
    if (rgbOf(expected) == rgb) return expected;
    int best = 0;
    long bestDistance = -1;
    for (int colour = 0; colour < 256; ++colour) {
        const std::uint32_t other = rgbOf(static_cast<ColourNumber>(colour));
        long distance = 0;
        for (int shift : {0, 8, 16}) {
            // Signed before subtracting, since an unsigned difference would wrap when the other
            // channel is larger.
            const long difference = long((rgb >> shift) & 0xff) - long((other >> shift) & 0xff);
            distance += difference * difference;
        }
        // The strict comparison keeps the lowest number on a tie; -1 marks that nothing has been
        // measured yet.
        if (bestDistance < 0 || distance < bestDistance) {
            best = colour;
            bestDistance = distance;
        }
    }
    return static_cast<ColourNumber>(best);
}

}  // namespace

std::optional<ScreenPixels> screenOfPng(const std::string& path) {
    const IndexedImage image = readIndexedPng(path);
    ScreenPixels screen{};
    // The copy needs equal counts, or it would overrun the screen or leave part of it zero.
    if (image.pixels.size() != screen.size()) return std::nullopt;
    std::copy(image.pixels.begin(), image.pixels.end(), screen.begin());
    return screen;
}

std::string savedNoticeProblem(const WindowFrame& shown, const std::filesystem::path& saved) {
    const SaveResult result{SaveResult::Outcome::saved, saved, ""};
    return noticeProblem(shown, result.notice());
}

std::string pickersProblem(const WindowFrame& shown, const PickerPicture& picture, const PixelRect& area) {
    // Keeps every sample below inside the frame before any pixel is read.
    if (area.x < 0 || area.y < 0 || area.x + area.width > shown.width || area.y + area.height > shown.height)
        return "the pickers' place lies outside the frame";
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The middle of a scaled pixel in integers: at double size, picture pixels 0 and 1 are
            // read at offsets 1 and 3.
            const int atX = area.x + (2 * x + 1) * area.width / (2 * picture.width);
            const int atY = area.y + (2 * y + 1) * area.height / (2 * picture.height);
            if (shown.at(atX, atY) != rgbOf(picture.at(x, y)))
                return "the pickers differ at picture pixel " + std::to_string(x) + ", " + std::to_string(y);
        }
    }
    return "";
}

std::string noticeProblem(const WindowFrame& shown, const Notice& notice) {
    const PixelRect frame = frameRect(shown.width, shown.height);
    const PlacedNotice placed = placeNotice(notice, frame.width, frame.height);
    if (placed.area.empty()) return "no room for the notice";
    // The box holds only the notice's area, so it is drawn from 0, 0 and shifted by both the 4:3
    // rectangle's and the area's origin when compared.
    WindowFrame box{placed.area.width, placed.area.height,
                    std::vector<std::uint32_t>(static_cast<std::size_t>(placed.area.width) *
                                               static_cast<std::size_t>(placed.area.height))};
    drawNotice(placed.glyphs, placed.layout, placed.area, kNoticeInk, kNoticePaper, box.pixels.data(),
               box.width);
    for (int row = 0; row < placed.area.height; ++row) {
        for (int column = 0; column < placed.area.width; ++column) {
            const int atX = frame.x + placed.area.x + column;
            const int atY = frame.y + placed.area.y + row;
            if (shown.at(atX, atY) != box.at(column, row))
                return "the notice differs at " + std::to_string(atX) + ", " + std::to_string(atY);
        }
    }
    return "";
}

std::uint32_t rgbOf(ColourNumber colour) {
    const Rgb8 widened = widenColour(kDefaultPalette[colour]);
    return std::uint32_t{widened.r} << 16 | std::uint32_t{widened.g} << 8 | widened.b;
}

ScreenPixels screenShown(const WindowFrame& frame, const ScreenPixels& expected, std::string& barsProblem) {
    int width = frame.width;
    int height = frame.width * 3 / 4;
    // Full width is tried first: 1000 x 900 gives 1000 x 750 with bars of 75 above and below,
    // while 1440 x 960 would need 1080 rows, so it becomes 1280 x 960 with bars of 80 at the
    // sides.
    if (height > frame.height) {
        height = frame.height;
        width = frame.height * 4 / 3;
    }
    const int left = (frame.width - width) / 2;
    const int top = (frame.height - height) / 2;
    barsProblem.clear();
    for (int y = 0; y < frame.height && barsProblem.empty(); ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const bool inside = x >= left && x < left + width && y >= top && y < top + height;
            if (!inside && frame.at(x, y) != 0) {
                barsProblem = "the bars are not black at " + std::to_string(x) + ", " + std::to_string(y);
                // Leaves only this row; the outer loop's condition then stops the scan, so the
                // first bad pixel is the one reported.
                break;
            }
        }
    }
    ScreenPixels screen{};
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const int frameX = left + (2 * x + 1) * width / (2 * kScreenWidth);
            const int frameY = top + (2 * y + 1) * height / (2 * kScreenHeight);
            const std::size_t index = pixelIndex(x, y);
            screen[index] = colourShowing(frame.at(frameX, frameY), expected[index]);
        }
    }
    return screen;
}

bool maskCursorCell(ScreenPixels& actual, const ScreenPixels& expected, Cell cursor) {
    bool plain = true;
    bool blocked = true;
    for (int dy = 0; dy < kCellSize; ++dy) {
        for (int dx = 0; dx < kCellSize; ++dx) {
            const std::size_t index =
                pixelIndex((cursor.column - 1) * kCellSize + dx, (cursor.row - 1) * kCellSize + dy);
            // Compared before the cell is overwritten below. Both flags span the whole cell, so a
            // block over only part of it fails; under the block, colour 20 must read as 27 (20 ^
            // 15). Cells count from 1.
            plain = plain && actual[index] == expected[index];
            blocked = blocked && actual[index] == (expected[index] ^ 15);
            actual[index] = expected[index];
        }
    }
    return plain || blocked;
}

}  // namespace glow::test
