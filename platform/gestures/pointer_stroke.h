#pragma once

// The pointer over the board, as a host reads it, turned into gestures in
// its input queue: the same in the window, the terminal and the page.
// A host maps each pointer position to a cell (boardCellAtPixel for a
// position on the screen) and calls:
//
//   button down  press(button, cell, queue)
//   pointer move move(cell, queue)
//   button up    release(queue)
//   pointer lost cancel()   (a touch cancelled, the pointer grabbed away)
//   held still   hold(queue) (a touch kept in its cell for a while)
//
// The main button let go in the cell it went down in is a click; moving into
// another cell with it held begins a drag through the first cell and every
// cell on the way, the cells between two readings included, so that a drag
// faster than the host reads leaves no gap. The second button copies the
// cell at once, and so does the main button held still in the cell it went
// down in (a long press, for touch screens, which have no second button):
// the rest of that stroke does nothing. Positions off the board (no cell)
// do nothing.

#include <chrono>
#include <optional>
#include <vector>

#include "platform/boards/viewed_board.h"
#include "platform/input_queue.h"

namespace glow {

// The cell shown at pixel (x, y) of the 320 x 200 screen; none off the
// board (rows 24 and 25 included).
std::optional<BoardPosition> boardCellAtPixel(int x, int y);
// The cell shown at pixel (x, y) of a window's or page's drawable area of
// the given size, which shows the screen in a frame with bars around it
// (platform/screen/frame_scaling.h); none in the bars and off the board.
std::optional<BoardPosition> boardCellInFrame(int drawableWidth, int drawableHeight, int x, int y);

// The cells a straight line from one cell to the other passes, both ends
// included, each a step to a neighbour (diagonals too).
std::vector<BoardPosition> cellsBetween(BoardPosition from, BoardPosition to);

// How long a touch held still in its cell takes to be a long press: the
// host calls hold() then.
inline constexpr std::chrono::milliseconds kLongPress{500};

class PointerStroke {
public:
    enum class Button { main, second };

    void press(Button button, std::optional<BoardPosition> cell, InputQueue& queue);
    void move(std::optional<BoardPosition> cell, InputQueue& queue);
    void release(InputQueue& queue);
    void cancel();
    // Where the main button is still in its first cell: copies it and ends
    // the stroke.
    void hold(InputQueue& queue);

private:
    std::optional<BoardPosition> pressedAt_;  // where the main button went down
    std::optional<BoardPosition> last_;       // the last cell entered, while over the board
    bool dragging_ = false;
};

}  // namespace glow
