#pragma once

// The glyph and colour pickers as the terminal shows them: their picture
// (platform/gestures/pickers.h) read back as terminal cells, one cell an
// item, so that the terminal shows what the window and the page show. An
// item's frame, which marks the current cell's value or the choice, becomes
// the cell's background: a glyph shows in its paper's colour on the frame's,
// a colour's swatch as a small square (254) of that colour on the frame's.
// Under the items, the row that names the choice.

#include <optional>
#include <utility>
#include <vector>

#include "platform/gestures/pickers.h"
#include "platform/hosts/terminal/cell_reader.h"

namespace glow {

// The cells, kPickerColumns to a row from the top left.
std::vector<CellLook> pickerCells(const PickerPicture& picture);

// The point of the picture that the cell (column, row from 0) shows, for
// the pickers' hit test (Pickers::itemAt).
std::pair<int, int> pickerPointOfCell(int column, int row);

}  // namespace glow
