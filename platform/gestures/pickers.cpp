/*
 * Lists the pickable glyphs and colours, moves a choice over them by key or pixel, and paints the
 * open picker into a pixel buffer. The kind shown selects both the list and the marked value, and
 * chosen_ is an index into that list, so show() sets the kind and the index together. Enter and
 * the pointer both end in take(), which checks the value before it closes the picker.
 */
#include "platform/gestures/pickers.h"

#include <algorithm>
#include <string>

#include "platform/screen/reference_data.h"

namespace glow {
namespace {

constexpr ColourNumber kMarkColour = 15;
constexpr ColourNumber kChoiceColour = 14;

// Asks isPickable about each value a byte can hold, so the list comes out ascending and without
// duplicates.
std::vector<int> itemsOf(Pick::Kind kind) {
    std::vector<int> items;
    for (int value = 0; value <= 255; ++value) {
        if (isPickable({kind, value})) items.push_back(value);
    }
    return items;
}

// The top bit of a glyph row is its leftmost pixel. Unset bits write nothing, so what lies under
// the glyph stays.
void drawGlyph(PickerPicture& picture, int left, int top, int code, ColourNumber colour) {
    const Glyph& glyph = kGlyphs[static_cast<std::size_t>(code)];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if ((glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) == 0) continue;
            picture.at(left + x, top + y) = colour;
        }
    }
}

void drawFrame(PickerPicture& picture, int left, int top, ColourNumber colour) {
    for (int i = 0; i < kPickerItemPixels; ++i) {
        for (const auto& [x, y] :
             {std::pair{left + i, top}, std::pair{left + i, top + kPickerItemPixels - 1},
              std::pair{left, top + i}, std::pair{left + kPickerItemPixels - 1, top + i}})
            picture.at(x, y) = colour;
    }
}

}  // namespace

// Each list is built on the first call and lives as long as the program. Repeated calls give
// iterators into the same vector, which the search in show() needs.
const std::vector<int>& pickerItems(Pick::Kind kind) {
    static const std::vector<int> glyphs = itemsOf(Pick::Kind::glyph);
    static const std::vector<int> colours = itemsOf(Pick::Kind::colour);
    return kind == Pick::Kind::glyph ? glyphs : colours;
}

int pickerRows(Pick::Kind kind) {
    // Rounds up so that a partly filled last row counts: 241 items give (241 + 15) / 16 = 16 rows.
    return (static_cast<int>(pickerItems(kind).size()) + kPickerColumns - 1) / kPickerColumns;
}

void Pickers::cycle(std::optional<BoardCell> current) {
    if (!current) {
        open_ = false;
        return;
    }
    // Stored before show(), which looks for the value of this cell.
    current_ = *current;
    if (!open_) {
        open_ = true;
        show(Pick::Kind::glyph);
    } else if (kind_ == Pick::Kind::glyph) {
        show(Pick::Kind::colour);
    } else {
        open_ = false;
    }
}

void Pickers::show(Pick::Kind kind) {
    kind_ = kind;
    const auto found = std::find(items().begin(), items().end(), marked());
    // A cell value the picker does not offer puts the choice on the first item.
    chosen_ = found == items().end() ? 0 : static_cast<std::size_t>(found - items().begin());
}

std::optional<Pick> Pickers::press(const KeyText& key) {
    if (!open_) return std::nullopt;
    const int count = static_cast<int>(items().size());
    const int at = static_cast<int>(chosen_);
    int next = at;
    if (key == extendedKey(scan::kLeft)) next = at % kPickerColumns == 0 ? at : at - 1;
    if (key == extendedKey(scan::kRight)) next = at % kPickerColumns == kPickerColumns - 1 ? at : at + 1;
    if (key == extendedKey(scan::kUp)) next = at >= kPickerColumns ? at - kPickerColumns : at;
    // Down from above the short last row ends on its last item.
    if (key == extendedKey(scan::kDown) && at / kPickerColumns < pickerRows(kind_) - 1)
        next = at + kPickerColumns;
    // Right in a short last row can step past the end: from item 240 of 241, next is 241 and comes
    // back to 240.
    chosen_ = static_cast<std::size_t>(std::clamp(next, 0, count - 1));
    if (key == characterKey(9) || key == extendedKey(scan::kShiftTab))
        show(kind_ == Pick::Kind::glyph ? Pick::Kind::colour : Pick::Kind::glyph);
    if (key == characterKey(13)) return take(chosen());
    if (key == characterKey(27)) open_ = false;
    return std::nullopt;
}

std::optional<int> Pickers::itemAt(int x, int y) const {
    // Tested before dividing, since -5 / 10 is 0 and would hit the first column.
    if (x < 0 || y < 0) return std::nullopt;
    const int column = x / kPickerItemPixels;
    const int row = y / kPickerItemPixels;
    if (column >= kPickerColumns) return std::nullopt;
    const std::size_t index =
        static_cast<std::size_t>(row) * kPickerColumns + static_cast<std::size_t>(column);
    // Turns away the caption row too: under 14 rows of glyphs it is row 14, index 224, one past
    // the last item.
    if (index >= items().size()) return std::nullopt;
    return items()[index];
}

std::optional<Pick> Pickers::take(int value) {
    if (!open_) return std::nullopt;
    const Pick pick{kind_, value};
    // A refused value leaves the picker open.
    if (!isPickable(pick)) return std::nullopt;
    open_ = false;
    return pick;
}

PickerPicture Pickers::picture() const {
    PickerPicture picture;
    picture.width = kPickerColumns * kPickerItemPixels;
    const int gridHeight = pickerRows(kind_) * kPickerItemPixels;
    picture.height = gridHeight + kPickerItemPixels;
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height),
                          0);
    const std::vector<int>& values = items();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int left = static_cast<int>(i) % kPickerColumns * kPickerItemPixels;
        const int top = static_cast<int>(i) / kPickerColumns * kPickerItemPixels;
        if (kind_ == Pick::Kind::glyph) {
            drawGlyph(picture, left + 1, top + 1, values[i], 15);
        } else {
            for (int y = 1; y <= 8; ++y) {
                for (int x = 1; x <= 8; ++x)
                    picture.at(left + x, top + y) = static_cast<ColourNumber>(values[i]);
            }
        }
        if (values[i] == marked()) drawFrame(picture, left, top, kMarkColour);
        // Drawn after the mark's frame, so an item both marked and chosen shows the colour of the
        // choice.
        if (i == chosen_) drawFrame(picture, left, top, kChoiceColour);
    }
    const std::string caption =
        (kind_ == Pick::Kind::glyph ? "Glyph " : "Colour ") + std::to_string(chosen());
    // Eight pixels a character: "Colour 245" ends at pixel 80 of 160.
    for (std::size_t i = 0; i < caption.size(); ++i)
        drawGlyph(picture, 1 + static_cast<int>(i) * 8, gridHeight + 1,
                  static_cast<unsigned char>(caption[i]), 15);
    return picture;
}

}  // namespace glow
