/*
 * Follows the pickers' picture onto the window: pickerArea chooses a rectangle of the drawable for
 * it, pickerPixelAt leads from a drawable pixel back to a picture pixel, and drawPickerOverlay
 * with copyPickerOverlay scales the picture, borders it and puts it into the drawable. An area is
 * the picture alone; the border lies around it, so the checks on room add pickerBorder on the
 * outer sides. Placing and pointing must agree on the same scaling, or a click would land on
 * another item than the one shown.
 */
#include "platform/hosts/window/picker_overlay.h"

#include <gtest/gtest.h>

#include <vector>

namespace glow {
namespace {

// Comes to 160 pixels, which the tests below count on: an area 640 wide shows each picture pixel 4
// wide.
constexpr int kPictureWidth = kPickerColumns * kPickerItemPixels;

int pictureHeight(Pick::Kind kind) { return (pickerRows(kind) + 1) * kPickerItemPixels; }

// Where the pickers go: a bar beside the frame where one holds them at a
// readable size (the board stays in sight), else the half of the frame
// away from the current cell; inside the drawable, border included, and
// in the frame's own pixel shape.
TEST(PickerArea, PrefersABarAndElseTheHalfOfTheFrameAwayFromTheCell) {
    enum class Where { leftBar, rightBar, frameLeftHalf, frameRightHalf };
    struct Case {
        const char* what;
        PixelSize drawable;
        int column;
        Where where;
    };
    // A bar is taken on the cell's own side (column 5 left, 35 right), as it covers no cells; a
    // half of the frame is taken on the opposite side, and the side changes between columns 20 and
    // 21. With a 4:3 frame, 1920 x 1080 leaves bars of (1920 - 1440) / 2 = 240 pixels, which are
    // wide enough, and 1600 x 960 leaves 160, which are not.
    const Case cases[] = {
        {"a 4:3 window, the cell on the left", {1280, 960}, 5, Where::frameRightHalf},
        {"a 4:3 window, the cell on the right", {1280, 960}, 30, Where::frameLeftHalf},
        {"the middle columns", {1280, 960}, 20, Where::frameRightHalf},
        {"the middle columns", {1280, 960}, 21, Where::frameLeftHalf},
        {"narrow bars", {1600, 960}, 5, Where::frameRightHalf},
        {"the smallest window", {320, 240}, 40, Where::frameLeftHalf},
        {"full screen 1920 x 1080", {1920, 1080}, 5, Where::leftBar},
        {"full screen 1920 x 1080", {1920, 1080}, 35, Where::rightBar},
        {"full screen 3840 x 2160", {3840, 2160}, 40, Where::rightBar},
        {"a wide window", {2560, 1080}, 1, Where::leftBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << ", " << c.drawable.width << " x " << c.drawable.height
                                          << ", column " << c.column);
        const PixelRect frame = frameRect(c.drawable.width, c.drawable.height);
        const PixelRect glyphs = pickerArea(c.drawable, {c.column, 7}, pictureHeight(Pick::Kind::glyph));
        const PixelRect colours = pickerArea(c.drawable, {c.column, 7}, pictureHeight(Pick::Kind::colour));
        // The two kinds may differ in height only, so the left, top and width have to come out the
        // same for both.
        EXPECT_EQ(glyphs.x, colours.x);
        EXPECT_EQ(glyphs.y, colours.y) << "Tab does not move the pickers";
        EXPECT_EQ(glyphs.width, colours.width);

        const int border = pickerBorder(colours);
        EXPECT_GE(colours.x - border, 0);
        EXPECT_GE(colours.y - border, 0);
        EXPECT_LE(colours.x + colours.width + border, c.drawable.width);
        EXPECT_LE(colours.y + colours.height + border, c.drawable.height);
        // A picture pixel is as much taller than wide as a screen pixel.
        const double pixelShape = (static_cast<double>(colours.height) / pictureHeight(Pick::Kind::colour)) /
                                  (static_cast<double>(colours.width) / kPictureWidth);
        const double screenPixelShape = (static_cast<double>(frame.height) / kScreenHeight) /
                                        (static_cast<double>(frame.width) / kScreenWidth);
        EXPECT_NEAR(pixelShape, screenPixelShape, 0.02);

        const int frameRight = frame.x + frame.width;
        switch (c.where) {
            case Where::leftBar: EXPECT_LE(colours.x + colours.width + border, frame.x); break;
            case Where::rightBar: EXPECT_GE(colours.x - border, frameRight); break;
            case Where::frameLeftHalf:
            case Where::frameRightHalf: {
                // The picture fills half the frame's width and its outer border must stay in the
                // frame, so it reaches over the middle by one border. With an even frame width the
                // two checks leave a single place: in a 1280 wide frame at 0, the left picture
                // starts at the border's width and ends at 640 plus that width.
                const int half = frame.x + frame.width / 2;
                EXPECT_EQ(colours.width, frame.width / 2) << "a picture pixel as large as a screen pixel";
                if (c.where == Where::frameLeftHalf) {
                    EXPECT_GE(colours.x - border, frame.x);
                    EXPECT_LE(colours.x + colours.width, half + border);
                } else {
                    EXPECT_GE(colours.x, half - border);
                    EXPECT_LE(colours.x + colours.width + border, frameRight);
                }
                break;
            }
        }
        if (c.where == Where::leftBar || c.where == Where::rightBar) {
            EXPECT_GE(colours.width / kPickerColumns, 11) << "the glyphs readable in a bar";
        }
    }
}

TEST(PickerPixelAt, GivesThePicturesPixelUnderTheDrawablesPixel) {
    const PixelRect area{100, 50, 640, 720};
    const int height = pictureHeight(Pick::Kind::glyph);
    // The glyph picture is 150 high, so 720 rows show each of its pixels 4.8 high. The last pixel
    // of the area, 639 across and 719 down, gives 639 / 4 = 159 and 719 * 150 / 720 = 149, rounded
    // down; 26 down gives 5.
    EXPECT_EQ(pickerPixelAt(area, kPictureWidth, height, 100, 50), (PixelPoint{0, 0}));
    EXPECT_EQ(pickerPixelAt(area, kPictureWidth, height, 739, 769), (PixelPoint{159, 149}));
    EXPECT_EQ(pickerPixelAt(area, kPictureWidth, height, 100 + 4 * 35 + 2, 50 + 24 + 2), (PixelPoint{35, 5}));
    // One pixel beyond each edge in turn, the other coordinate being inside: the right edge 100 +
    // 640 and the bottom edge 50 + 720 no longer belong to the area.
    for (const auto& [x, y] :
         {std::pair{99, 60}, std::pair{740, 60}, std::pair{200, 49}, std::pair{200, 770}})
        EXPECT_FALSE(pickerPixelAt(area, kPictureWidth, height, x, y)) << x << ", " << y;
    // An empty area has no pixel to give, not even at its own corner.
    EXPECT_FALSE(pickerPixelAt({}, kPictureWidth, height, 0, 0));
}

// The overlay is the pickers' picture at the area's size, each picture
// pixel's middle its own colour, in a grey border; and it is copied into
// a drawable only inside the part asked for.
TEST(PickerOverlay, ShowsThePictureScaledInsideItsBorder) {
    Pickers pickers;
    pickers.cycle(BoardCell{65, 4});
    const PickerPicture picture = pickers.picture();
    const PixelRect area{30, 20, 640, 720};
    const PickerOverlay overlay = drawPickerOverlay(picture, kDefaultPalette, area);
    const int border = pickerBorder(area);
    // Fatal on failure, because the lookup below computes its index from this area without a check
    // of bounds.
    ASSERT_EQ(overlay.area, (PixelRect{30 - border, 20 - border, 640 + 2 * border, 720 + 2 * border}));
    // Takes drawable coordinates, not the overlay's own, so the same numbers serve for the overlay
    // and the drawable.
    const auto at = [&](int x, int y) {
        return overlay.pixels[static_cast<std::size_t>(y - overlay.area.y) *
                                  static_cast<std::size_t>(overlay.area.width) +
                              static_cast<std::size_t>(x - overlay.area.x)];
    };
    const auto rgb = [](ColourNumber colour) {
        const Rgb8 widened = widenColour(kDefaultPalette[colour]);
        return 0xff000000u | (Colour32{widened.r} << 16) | (Colour32{widened.g} << 8) | widened.b;
    };
    // Two pixels in from the start of each enlarged pixel, away from the edges where rounding
    // decides. For a picture 150 high, row 1 is read at 720 / 150 + 2 = 6, and 6 * 150 / 720 is 1
    // again.
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            ASSERT_EQ(at(area.x + x * 4 + 2, area.y + y * 720 / picture.height + 2), rgb(picture.at(x, y)))
                << "picture pixel " << x << ", " << y;
        }
    }
    EXPECT_EQ(at(overlay.area.x, overlay.area.y), rgb(7));
    EXPECT_EQ(at(overlay.area.x + overlay.area.width - 1, overlay.area.y + overlay.area.height - 1), rgb(7));

    constexpr Colour32 kUntouched = 1;
    const int pitch = 800;
    std::vector<Colour32> drawable(static_cast<std::size_t>(pitch) * 800, kUntouched);
    // Cuts through the overlay's top left corner: only columns up to 39 and rows up to 29 may
    // change, though the overlay goes on far beyond both.
    const PixelRect part{0, 0, 40, 30};
    copyPickerOverlay(overlay, part, drawable.data(), pitch);
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < pitch; ++x) {
            const bool copied = x >= overlay.area.x && x < 40 && y >= overlay.area.y && y < 30;
            const Colour32 colour = drawable[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) +
                                             static_cast<std::size_t>(x)];
            // The overlay is looked up only where it was copied, as other positions may lie
            // outside its pixels.
            ASSERT_EQ(colour, copied ? at(x, y) : kUntouched) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace glow
