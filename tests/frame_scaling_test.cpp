/*
 * Checks the arithmetic that fits a 320 x 200 screen into a window as a 4:3 picture, and the
 * scaler that draws it. The window's size gives a centred frame and a whole-number enlargement;
 * each axis is then smoothed to the frame's length by samples that blend at most two neighbouring
 * screen pixels. The frame also serves in the other direction, to find the screen pixel or board
 * cell under a pointer. Screen pixels come out taller than wide: at 1280 x 960 one covers 4 x 4.8
 * frame pixels, the source of many numbers expected here.
 */
#include "platform/screen/frame_scaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gestures/pointer_stroke.h"

namespace glow {
namespace {

TEST(FrameRect, IsTheLargestCentred4To3Rectangle) {
    struct Case {
        int width;
        int height;
        PixelRect expected;
    };
    // The tighter side decides and the other is rounded down: 1001 columns allow 750.75 rows, so
    // 750, and the one spare row gives an offset of 1 / 2 = 0. A window without area gives an
    // empty rectangle.
    const Case cases[] = {
        {1280, 960, {0, 0, 1280, 960}},    {1600, 960, {160, 0, 1280, 960}},  // bars left and right
        {1280, 1200, {0, 120, 1280, 960}},                                    // bars above and below
        {1001, 751, {0, 0, 1001, 750}},    {0, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameRect(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

// The pointer over a window or page: the cell under a drawable pixel,
// none in the black bars and on rows 24 and 25 below the board.
TEST(BoardCellInFrame, IsTheBoardsCellsInsideTheFrameAlone) {
    struct Case {
        const char* where;
        PixelSize drawable;
        int x;
        int y;
        std::optional<BoardPosition> cell;
    };
    // The board ends after 23 * 8 = 184 screen rows, at 184 * 4.8 = 883.2 in a frame 960 high, so
    // pixel row 883 is still board and 884 is not. At 1920 x 1080 the frame starts at x = 240 with
    // 4.5 pixels a screen pixel: (960 - 240) / 4.5 = 160, which is 20 whole cells, hence column
    // 21.
    const Case cases[] = {
        {"1280 x 960: the first cell", {1280, 960}, 0, 0, BoardPosition{1, 1}},
        {"1280 x 960: the last cell's last pixel", {1280, 960}, 1279, 883, BoardPosition{40, 23}},
        {"1280 x 960: row 24", {1280, 960}, 1279, 884, std::nullopt},
        {"1280 x 960: row 25", {1280, 960}, 640, 959, std::nullopt},
        {"bars beside: the left bar", {1600, 960}, 159, 100, std::nullopt},
        {"bars beside: the frame's first column", {1600, 960}, 160, 0, BoardPosition{1, 1}},
        {"bars beside: the frame's last column", {1600, 960}, 1439, 0, BoardPosition{40, 1}},
        {"bars beside: the right bar", {1600, 960}, 1440, 0, std::nullopt},
        {"bars above and below: the top bar", {1280, 1200}, 0, 119, std::nullopt},
        {"bars above and below: the first row", {1280, 1200}, 0, 120, BoardPosition{1, 1}},
        {"bars above and below: row 25", {1280, 1200}, 0, 1079, std::nullopt},
        {"bars above and below: the bottom bar", {1280, 1200}, 0, 1080, std::nullopt},
        {"full screen 1920 x 1080: the left bar", {1920, 1080}, 239, 0, std::nullopt},
        {"full screen 1920 x 1080: the first cell", {1920, 1080}, 240, 0, BoardPosition{1, 1}},
        {"full screen 1920 x 1080: the middle", {1920, 1080}, 960, 540, BoardPosition{21, 13}},
        {"full screen 1920 x 1080: the last column", {1920, 1080}, 1679, 0, BoardPosition{40, 1}},
        {"full screen 1920 x 1080: the right bar", {1920, 1080}, 1680, 0, std::nullopt},
        {"320 x 240: the last cell", {320, 240}, 319, 220, BoardPosition{40, 23}},
        {"320 x 240: row 24", {320, 240}, 0, 221, std::nullopt},
        {"off the drawable", {1280, 960}, -1, 10, std::nullopt},
        {"nothing to draw in", {0, 0}, 0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boardCellInFrame(c.drawable.width, c.drawable.height, c.x, c.y), c.cell) << c.where;
}

TEST(ScreenPixelAt, MapsTheFramesPointsAndNotItsBars) {
    const PixelRect frame{160, 0, 1280, 960};  // bars left and right, 4 frame pixels a screen pixel
    EXPECT_EQ(screenPixelAt(frame, 160, 0), (ScreenPixel{0, 0}));
    EXPECT_EQ(screenPixelAt(frame, 163.9, 4.8), (ScreenPixel{0, 1}));
    EXPECT_EQ(screenPixelAt(frame, 164, 955), (ScreenPixel{1, 198}));
    // Positions are rounded down, so a point just inside the far edges stays at 319 and 199: 959.9
    // / 4.8 is 199.98.
    EXPECT_EQ(screenPixelAt(frame, 1439.5, 959.9), (ScreenPixel{319, 199}));
    // The right and bottom edges are already outside. NaN compares false with every number, so a
    // check that only asks "before the start or past the end" would let it through.
    for (const auto& [x, y] : {std::pair{159.9, 10.0}, std::pair{1440.0, 10.0}, std::pair{500.0, 960.0},
                               std::pair{500.0, -0.1}, std::pair{std::nan(""), 10.0}})
        EXPECT_FALSE(screenPixelAt(frame, x, y)) << x << ", " << y;
    EXPECT_FALSE(screenPixelAt({}, 0, 0));
}

TEST(PrescaleFactor, FitsFromTwiceTheScreenAndCoversBelowThat) {
    struct Case {
        int width;
        int height;
        int factor;
    };
    // Both width / 320 and height / 200 count. 1000 x 750 gives 3.125 and 3.75, and 3 fits both;
    // 639 x 479 gives 1.997 and 2.395, and as its width is below 640 the factor must cover both,
    // so 3.
    const Case cases[] = {
        {1280, 960, 4}, {1000, 750, 3}, {2560, 1920, 8}, {640, 480, 2},  // the largest that fits
        {639, 479, 3},  {600, 450, 3},  {500, 375, 2},   {400, 300, 2},  // the smallest that covers
        {320, 240, 2},  {200, 150, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prescaleFactor(c.width, c.height), c.factor) << c.width << " x " << c.height;
}

// Below twice the screen's size the frame is scaled down from a larger
// whole multiple: no screen pixel is lost, and many frame pixels along an
// axis show one screen pixel alone (enlarged once and smoothed, nearly none
// would).
TEST(AxisSamples, SmallFramesKeepEveryScreenPixelAndManySharpOnes) {
    for (const PixelSize size : {PixelSize{320, 240}, PixelSize{400, 300}, PixelSize{500, 375},
                                 PixelSize{600, 450}, PixelSize{639, 479}}) {
        const int factor = prescaleFactor(size.width, size.height);
        for (const auto& [screenLength, frameLength] :
             {std::pair{kScreenWidth, size.width}, std::pair{kScreenHeight, size.height}}) {
            std::vector<bool> shown(static_cast<std::size_t>(screenLength), false);
            int sharp = 0;
            for (const AxisSample& sample : axisSamples(screenLength, factor, frameLength)) {
                // A sample counts for the screen pixel that weighs more in it; one that wins no
                // sample would be missing from the picture.
                shown[sample.secondWeight > 128 ? sample.second : sample.first] = true;
                sharp += sample.first == sample.second;
            }
            EXPECT_EQ(std::count(shown.begin(), shown.end(), false), 0)
                << "screen pixels without a frame pixel of their own at " << size.width << " x "
                << size.height << ", length " << frameLength;
            EXPECT_GE(sharp * 3, frameLength) << size.width << " x " << size.height << ", length "
                                              << frameLength << ": " << sharp << " sharp";
        }
    }
}

TEST(StartingWindowSize, IsTheLargestMultipleOf320By240DrawablePixelsThatLeavesAMargin) {
    struct Case {
        const char* desktop;
        int usableWidth;
        int usableHeight;
        double pixelsPerUnit;
        PixelSize window;
    };
    // The margin decides the close cases: 960 x 720 is chosen with 760 usable rows but not with
    // 728, which would leave only 8. At 1.5 pixels a unit, 1280 x 960 pixels measure 853.3 x 640
    // units, rounded to 853 x 640.
    const Case cases[] = {
        {"1920 x 1080", 1920, 1080, 1, {1280, 960}},
        {"1920 x 1080 with a panel", 1920, 1040, 1, {1280, 960}},
        {"3840 x 2160", 3840, 2160, 1, {2560, 1920}},
        {"2560 x 1440 with a panel", 2560, 1400, 1, {1600, 1200}},
        {"1366 x 768 with a panel", 1366, 728, 1, {640, 480}},
        {"1280 x 800 with a panel", 1280, 760, 1, {960, 720}},
        {"640 x 480", 640, 480, 1, {320, 240}},
        {"smaller than the window's least size", 100, 100, 1, {320, 240}},
        // HiDPI: 3840 x 2160 pixels shown as 1920 x 1080 units gets the same
        // 2560 x 1920 pixels; fractional scales round to whole units.
        {"3840 x 2160 at twice the pixels", 1920, 1040, 2, {1280, 960}},
        {"1920 x 1080 at 1.5 times the pixels", 1280, 720, 1.5, {853, 640}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startingWindowSize(c.usableWidth, c.usableHeight, c.pixelsPerUnit), c.window) << c.desktop;
}

TEST(AxisSamples, AnExactMultipleIsSharp) {
    // 320 * 4 is already 1280, so smoothing has nothing to blend: frame column 7 shows screen
    // column 1 alone, with no weight on a second one.
    const std::vector<AxisSample> columns = axisSamples(320, 4, 1280);
    ASSERT_EQ(columns.size(), 1280u);
    for (int x = 0; x < 1280; ++x) {
        const auto i = static_cast<std::size_t>(x);
        EXPECT_EQ(columns[i],
                  (AxisSample{static_cast<std::uint16_t>(x / 4), static_cast<std::uint16_t>(x / 4), 0}))
            << "column " << x;
    }
}

// Enlarged 4 times to 800 rows and smoothed to 960: 4.8 frame rows per
// screen row, of which only those at a row's edge blend two screen rows.
TEST(AxisSamples, TheSmoothScaleSoftensOnlyTheEdges) {
    const std::vector<AxisSample> rows = axisSamples(200, 4, 960);
    std::vector<int> sharpRows(200, 0);
    int previous = 0;
    for (const AxisSample& sample : rows) {
        // Samples may repeat a screen row but must not go back, and a blend may reach only the
        // next row.
        EXPECT_GE(sample.first, previous);
        previous = sample.first;
        if (sample.secondWeight == 0) {
            EXPECT_EQ(sample.first, sample.second);
            ++sharpRows[sample.first];
        } else {
            EXPECT_EQ(sample.second, sample.first + 1);
        }
    }
    for (int row = 0; row < 200; ++row)
        EXPECT_GE(sharpRows[static_cast<std::size_t>(row)], 3) << "screen row " << row;
}

// Holds a black screen, a colour table and a scaler. GoogleTest makes a new fixture for each test,
// so pixels set in one test do not reach another.
class ScaledScreen : public ::testing::Test {
protected:
    static constexpr Colour32 kWhite = 0x00ffffff;
    void SetUp() override {
        // Index 15 is the one entry that is not black, so light in the frame can come only from
        // screen pixels set to 15.
        colours.fill(0);
        colours[15] = kWhite;
    }
    // The whole frame at the given size.
    std::vector<Colour32> drawn(int width, int height) {
        scaler.resize(width, height);
        // The filler is neither black nor grey, so a pixel that draw leaves untouched fails the
        // colour checks.
        std::vector<Colour32> frame(static_cast<std::size_t>(width * height), 0xdeadbeef);
        scaler.draw(screen, colours, {0, 0, width, height}, frame.data(), width);
        return frame;
    }
    ScreenPixels screen{};
    ColourTable colours{};
    FrameScaler scaler;
};

TEST_F(ScaledScreen, APixelBecomesASharpBlockWithSoftenedEdgesInsideItsArea) {
    screen[10 * kScreenWidth + 10] = 15;
    const int width = 1000;  // enlarged 3 times to 960 x 600, then to 1000 x 750
    const int height = 750;
    const std::vector<Colour32> frame = drawn(width, height);
    const PixelRect area = scaler.frameAreaOf({10, 10, 11, 11});
    int white = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Colour32 colour = frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                          static_cast<std::size_t>(x)];
            const bool inside =
                x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
            if (!inside) {
                ASSERT_EQ(colour, 0u) << "outside the area at " << x << ", " << y;
                continue;
            }
            if (colour == kWhite) ++white;
            // A blend of white and black is a grey: its three channels agree.
            const Colour32 red = (colour >> 16) & 0xff;
            EXPECT_EQ(colour, (red << 16) | (red << 8) | red) << x << ", " << y;
        }
    }
    // 3.125 x 3.75 frame pixels a screen pixel: at least 2 x 2 fully white.
    EXPECT_GE(white, 4);
    // The area may be larger than 3.125 x 3.75 to hold the softened edges, but only by a few
    // pixels.
    EXPECT_LE(area.width, 6);
    EXPECT_LE(area.height, 6);
}

TEST_F(ScaledScreen, DrawingAnAreaTouchesNothingOutsideIt) {
    screen.fill(15);
    const int width = 1280;
    const int height = 960;
    scaler.resize(width, height);
    std::vector<Colour32> frame(static_cast<std::size_t>(width * height), 0);
    const PixelRect area = scaler.frameAreaOf({8, 16, 16, 24});
    scaler.draw(screen, colours, area, frame.data(), width);
    // Down the frame, 16 * 4.8 = 76.8 and 24 * 4.8 = 115.2 are rounded outwards to 76 and 116,
    // giving 40 rows; across, 8 * 4 = 32 and 16 * 4 = 64 are exact.
    EXPECT_EQ(area, (PixelRect{32, 76, 32, 40}));
    int drawnPixels = 0;
    for (Colour32 colour : frame)
        drawnPixels += colour != 0;
    // The screen is all white and the frame started black, so the count is the number of pixels
    // lit: 32 * 40 = 1280 for this area.
    EXPECT_EQ(drawnPixels, area.width * area.height);
}

}  // namespace
}  // namespace glow
