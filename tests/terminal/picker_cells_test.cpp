// The pickers as terminal cells: one an item, the marks as the cell's
// background, and the caption's row under them.

#include <gtest/gtest.h>

#include <string>

#include "platform/hosts/terminal/picker_cells.h"

namespace glow {
namespace {

// Checks the grid of cells drawn for the glyph and colour pickers, and the way back from a cell to
// its item. Items fill the rows from the left, so an item's index is also its cell's index, and
// the caption takes the last row.
const CellLook& cellOfItem(const std::vector<CellLook>& cells, int index) {
    return cells[static_cast<std::size_t>(index)];
}

std::string captionOf(const std::vector<CellLook>& cells) {
    std::string caption;
    for (std::size_t at = cells.size() - kPickerColumns; at < cells.size(); ++at)
        caption += static_cast<char>(cells[at].glyph);
    // For a row of nothing but spaces the search gives npos, and adding 1 wraps it to 0, so the
    // caption comes out empty.
    return caption.substr(0, caption.find_last_not_of(' ') + 1);
}

TEST(PickerCells, AnItemACellItsMarksAsTheBackground) {
    Pickers pickers;
    pickers.cycle(BoardCell{65, 4});
    std::vector<CellLook> cells = pickerCells(pickers.picture());
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(kPickerColumns * 15));
    // Glyph 65 is item 33: chosen (colour 14) over marked.
    EXPECT_EQ(cellOfItem(cells, 33), (CellLook{65, 0, 14}));
    EXPECT_EQ(cellOfItem(cells, 34), (CellLook{66, 15, 0}));
    EXPECT_EQ(cellOfItem(cells, 0), (CellLook{32, 0, 0}));
    EXPECT_EQ(captionOf(cells), "Glyph 65");

    // Moving the choice on to item 34 uncovers the mark on item 33, background 15, which the
    // choice's 14 had covered.
    pickers.press(extendedKey(scan::kRight));
    cells = pickerCells(pickers.picture());
    EXPECT_EQ(cellOfItem(cells, 33), (CellLook{65, 0, 15})) << "the current cell's glyph";
    EXPECT_EQ(cellOfItem(cells, 34), (CellLook{66, 0, 14})) << "the choice";
    EXPECT_EQ(captionOf(cells), "Glyph 66");

    pickers.cycle(BoardCell{65, 4});
    cells = pickerCells(pickers.picture());
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(kPickerColumns * 17));
    // Colours 1..15 first: colour 4 is item 3, a small square on the choice's colour.
    EXPECT_EQ(cellOfItem(cells, 3), (CellLook{254, 4, 14}));
    EXPECT_EQ(cellOfItem(cells, 4), (CellLook{32, 5, 5}));
    // Item 15 shows colour 20: the index plus one gives the colour only for the first fifteen
    // items.
    EXPECT_EQ(cellOfItem(cells, 15), (CellLook{32, 20, 20}));
    EXPECT_EQ(captionOf(cells), "Colour 4");
}

TEST(PickerCells, ACellHitsItsItem) {
    Pickers pickers;
    pickers.cycle(BoardCell{65, 4});
    // With 16 columns, column 1 of row 2 is item 2 * 16 + 1 = 33, and glyphs start at 32, hence
    // 65.
    for (const auto& [column, row, glyph] : {std::tuple{0, 0, 32}, {1, 2, 65}, {15, 13, 255}}) {
        const auto [x, y] = pickerPointOfCell(column, row);
        EXPECT_EQ(pickers.itemAt(x, y), glyph);
    }
    const auto [x, y] = pickerPointOfCell(0, 14);
    EXPECT_EQ(pickers.itemAt(x, y), std::nullopt) << "the caption";
}

}  // namespace
}  // namespace glow
