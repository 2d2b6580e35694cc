#pragma once

// Reading the screen back out of a frame of the window.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/gestures/pickers.h"
#include "platform/hosts/window/notice_overlay.h"
#include "platform/screen/frame_scaling.h"
#include "platform/screen/screen.h"
#include "tests/window/x_server.h"

namespace glow::test {

struct Cell {
    int column;
    int row;
};

// A colour number's colour as 0xRRGGBB, its 6-bit levels widened.
std::uint32_t rgbOf(ColourNumber colour);

// The screen a window frame shows, taken at the centre of each screen
// pixel in the largest centred 4:3 rectangle. Colours are read as the
// expected colour number when they match it (many numbers share black), else
// as the nearest palette colour. `barsProblem` tells where the rest of the
// frame is not black, empty when all of it is.
ScreenPixels screenShown(const WindowFrame& frame, const ScreenPixels& expected, std::string& barsProblem);

// The screen an indexed PNG frame of it holds (a saved frame, a replay
// snapshot); nullopt unless the frame has the screen's size.
std::optional<ScreenPixels> screenOfPng(const std::string& path);

// Where a frame of the whole drawable differs from `notice` drawn over the
// frame's centred 4:3 rectangle; empty when it shows that notice.
std::string noticeProblem(const WindowFrame& shown, const Notice& notice);
// The same for the notice saying that `saved` was saved.
std::string savedNoticeProblem(const WindowFrame& shown, const std::filesystem::path& saved);

// Where a frame of the whole drawable differs from `picture` shown in
// `area` (its pixels read at their middles); empty where it shows it.
std::string pickersProblem(const WindowFrame& shown, const PickerPicture& picture, const PixelRect& area);

// The cursor's cell shows its glyph with or without the block (colour 15
// exclusive-or over it): whether it does, and either way it is set to the
// expected cell so that a comparison masks it.
bool maskCursorCell(ScreenPixels& actual, const ScreenPixels& expected, Cell cursor);

}  // namespace glow::test
