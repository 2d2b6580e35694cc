/*
 * Reads a picker's picture back into terminal cells, one for each item and then one for each
 * column of the caption. For an item it takes the frame colour from the item's top left pixel and
 * the block from one pixel further in, and folds both into a single cell; caption cells are taken
 * as read. pickerPointOfCell goes the other way, from a cell to a picture point.
 */
#include "platform/hosts/terminal/picker_cells.h"

namespace glow {
namespace {

constexpr ColourNumber kUnframed = 0;
constexpr std::uint8_t kSmallSquare = 254;

CellLook blockAt(const PickerPicture& picture, int x, int y) {
    const auto stride = static_cast<std::size_t>(picture.width);
    return readBlock(
        picture.pixels.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x), stride);
}

}  // namespace

std::vector<CellLook> pickerCells(const PickerPicture& picture) {
    // The last strip of item height is the caption's, so a picture five strips high has four rows
    // of items.
    const int itemRows = picture.height / kPickerItemPixels - 1;
    std::vector<CellLook> cells;
    const int cellCount = kPickerColumns * (itemRows + 1);
    cells.reserve(static_cast<std::size_t>(cellCount));
    for (int row = 0; row < itemRows; ++row) {
        for (int column = 0; column < kPickerColumns; ++column) {
            const int left = column * kPickerItemPixels;
            const int top = row * kPickerItemPixels;
            const ColourNumber frame = picture.at(left, top);
            const CellLook content = blockAt(picture, left + 1, top + 1);
            if (frame == kUnframed) {
                cells.push_back(content);
            } else if (content.foreground == content.background) {
                cells.push_back({kSmallSquare, content.background, frame});
            } else {
                cells.push_back({content.glyph, content.background, frame});
            }
        }
    }
    // The caption's glyphs stand 8 pixels apart, from the row's second pixel.
    const int captionTop = itemRows * kPickerItemPixels + 1;
    for (int column = 0; column < kPickerColumns; ++column)
        cells.push_back(blockAt(picture, 1 + column * kCellSize, captionTop));
    return cells;
}

std::pair<int, int> pickerPointOfCell(int column, int row) {
    // The added half puts the point in the item's middle, away from its frame.
    return {column * kPickerItemPixels + kPickerItemPixels / 2,
            row * kPickerItemPixels + kPickerItemPixels / 2};
}

}  // namespace glow
