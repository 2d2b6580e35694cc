#pragma once

// The glyph and colour pickers as every host shows them: which is open,
// the item chosen, the current cell's value marked, the keys that move the
// choice, the pointer's hit on an item, and the picture, drawn with the
// program's own glyphs and palette so that the window, the terminal and the
// page show the same one. Hosts draw the picture where they have room and
// queue the pick it gives (InputQueue::pushGesture).
//
//   Ctrl+P (HostAction::openPickers)  cycle(hand.currentCell())
//   a key while open                  press(key): none reaches the editor
//   the pointer on the picture        itemAt(x, y), then take(value)

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/boards/board.h"
#include "platform/boards/gesture.h"
#include "platform/keyboard/keys.h"
#include "platform/screen/screen.h"

namespace glow {

// The items of a picker in order, 16 to a row: the 224 glyphs 32..255 (14
// rows) or the 241 colours in palette order (1..15, 20..245; 16 rows, the
// last of one).
inline constexpr int kPickerColumns = 16;

// What every host says to the pickers' key outside the editor.
inline constexpr std::string_view kPickersOnlyInEditor = "The pickers open in the editor";
const std::vector<int>& pickerItems(Pick::Kind kind);
int pickerRows(Pick::Kind kind);

// A picker's picture: 10 x 10 pixels an item (the glyph in colour 15 on
// black, or a swatch of the colour, framed in colour 15 where it is the
// current cell's and in colour 14 where it is chosen), and under them a row
// naming the chosen item ("Glyph 219", "Colour 4").
struct PickerPicture {
    int width = 0;
    int height = 0;
    std::vector<ColourNumber> pixels;  // row by row from the top left
    ColourNumber at(int x, int y) const { return pixels[index(x, y)]; }
    ColourNumber& at(int x, int y) { return pixels[index(x, y)]; }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};

inline constexpr int kPickerItemPixels = 10;

class Pickers {
public:
    // The host's one key: opens the glyph picker, from it goes to the colour
    // picker, from that closes. `current`: the current cell's values; with
    // none (the editor is not waiting for a key) the pickers stay closed.
    void cycle(std::optional<BoardCell> current);
    void close() { open_ = false; }
    bool isOpen() const { return open_; }
    Pick::Kind kind() const { return kind_; }

    // A key while open: the arrows choose, Tab and Shift+Tab go to the other
    // picker, Enter takes the chosen item (the pickers close), Escape closes;
    // any other key does nothing. The pick to queue, if any.
    std::optional<Pick> press(const KeyText& key);
    // The item at pixel (x, y) of the picture, if any.
    std::optional<int> itemAt(int x, int y) const;
    // Takes `value` of the open picker (as the pointer does): the pickers
    // close. Nothing for a value the picker does not offer.
    std::optional<Pick> take(int value);

    int chosen() const { return items()[chosen_]; }
    // The current cell's value in the open picker.
    int marked() const { return kind_ == Pick::Kind::glyph ? current_.glyph : current_.colour; }
    PickerPicture picture() const;

private:
    const std::vector<int>& items() const { return pickerItems(kind_); }
    void show(Pick::Kind kind);

    bool open_ = false;
    Pick::Kind kind_ = Pick::Kind::glyph;
    BoardCell current_;
    std::size_t chosen_ = 0;  // in items()
};

}  // namespace glow
