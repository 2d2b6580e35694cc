#pragma once

// The screen's 40 x 25 text cells as terminal cells, centred in the terminal:
// works out the bytes that bring the terminal from what it shows to what the
// screen shows, writing only the cells that changed. Pure: the caller writes
// the bytes.

#include <array>
#include <cstdint>
#include <string>

#include "platform/hosts/terminal/cell_reader.h"
#include "platform/reference_data.h"
#include "platform/screen.h"

namespace glow {

enum class ColourDepth { xterm256, trueColour };

struct Rgb8 {
    std::uint8_t r, g, b;
};

// The xterm colour 16..255 nearest to `colour`. Colours 0..15 are left out:
// terminals let the user change them.
std::uint8_t nearestXtermColour(Rgb8 colour);

// The exact colours of the screen in 24 bits, or their nearest xterm colours.
ColourDepth colourDepthFromEnvironment(const char* colorterm);

class TerminalPicture {
public:
    static constexpr int kCells = kTextColumns * kTextRows;

    TerminalPicture(const std::array<Rgb6, 256>& palette, ColourDepth depth);

    // The terminal's size in cells. A change repaints everything.
    void setTerminalSize(int columns, int rows);
    bool fits() const { return columns_ >= kTextColumns && rows_ >= kTextRows; }

    // Forget what the terminal shows: the next frame clears it and draws
    // every cell.
    void repaintAll() { shownValid_ = false; }

    // The bytes that make the terminal show `pixels`: the cells whose pixels
    // changed since the last frame, or everything after repaintAll. Empty
    // when nothing needs writing. A terminal too small for the picture gets a
    // one-line request to enlarge it instead.
    std::string frame(const ScreenPixels& pixels);

private:
    bool cellPixelsChanged(const ScreenPixels& pixels, int column, int row) const;
    void keepCellPixels(const ScreenPixels& pixels, int column, int row);
    void moveTo(int row, int column, std::string& out);
    void setColours(const CellLook& look, std::string& out);
    void writeCell(int index, const CellLook& look, std::string& out);

    std::array<std::string, 256> foregroundCodes_;  // "38;2;R;G;B" or "38;5;N"
    std::array<std::string, 256> backgroundCodes_;
    std::array<CellLook, kCells> shown_{};
    ScreenPixels shownPixels_{};
    bool shownValid_ = false;
    bool enlargeRequestShown_ = false;
    int columns_ = 80;
    int rows_ = 24;
    int originRow_ = 1;  // terminal row and column of the screen's top-left cell
    int originColumn_ = 1;
    // The terminal's cursor and colours as the bytes so far left them; 0 and
    // -1 for not known.
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    int foreground_ = -1;
    int background_ = -1;
};

}  // namespace glow
