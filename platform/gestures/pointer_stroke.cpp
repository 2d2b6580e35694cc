/*
 * Maps pixels to board cells and turns the readings of a pointer stroke into clicks, second clicks
 * and drags on the queue. pressedAt_ is set only while a main-button stroke runs, and last_ is
 * empty while the pointer is off the board. A click or a long press ends in cancel(), so a stroke
 * gives it once.
 */
#include "platform/gestures/pointer_stroke.h"

#include <algorithm>
#include <cstdlib>

#include "platform/screen/frame_scaling.h"
#include "platform/screen/screen.h"

namespace glow {

std::optional<BoardPosition> boardCellAtPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return std::nullopt;
    // Cells count from 1: pixel (319, 199) gives column 40, row 25, which isBoardPosition turns
    // down.
    const BoardPosition cell{x / 8 + 1, y / 8 + 1};
    if (!isBoardPosition(cell)) return std::nullopt;
    return cell;
}

std::optional<BoardPosition> boardCellInFrame(int drawableWidth, int drawableHeight, int x, int y) {
    const std::optional<ScreenPixel> shown = screenPixelAt(frameRect(drawableWidth, drawableHeight), x, y);
    if (!shown) return std::nullopt;
    return boardCellAtPixel(shown->x, shown->y);
}

std::vector<BoardPosition> cellsBetween(BoardPosition from, BoardPosition to) {
    const int columns = to.column - from.column;
    const int rows = to.row - from.row;
    const int steps = std::max(std::abs(columns), std::abs(rows));
    std::vector<BoardPosition> cells{from};
    for (int i = 1; i <= steps; ++i) {
        // Rounded to the nearest cell, halves away from the start.
        const auto along = [&](int start, int delta) {
            // Division cuts toward zero, so half the divisor is added with the sign of delta. From
            // (1, 1) to (5, 3) steps is 4, and the row at i = 1 is 1 + (4 + 4) / 8 = 2. Equal ends
            // skip the loop, so steps is never 0 here.
            const int scaled = 2 * delta * i + (delta < 0 ? -steps : steps);
            return start + scaled / (2 * steps);
        };
        cells.push_back({along(from.column, columns), along(from.row, rows)});
    }
    return cells;
}

void PointerStroke::press(Button button, std::optional<BoardPosition> cell, InputQueue& queue) {
    if (!cell) return;
    if (button == Button::second) {
        queue.pushGesture(SecondClick{*cell});
        return;
    }
    pressedAt_ = cell;
    last_ = cell;
    dragging_ = false;
}

void PointerStroke::move(std::optional<BoardPosition> cell, InputQueue& queue) {
    if (!pressedAt_) return;
    if (!cell) {
        last_.reset();
        return;
    }
    if (last_ == cell) return;
    // Back in the first cell before any drag: setting last_ again lets release() still make a
    // click.
    if (!dragging_ && *cell == *pressedAt_) {
        last_ = cell;
        return;
    }
    // Back on the board after leaving it: no line across what lies outside.
    std::vector<BoardPosition> cells =
        last_ ? cellsBetween(*last_, *cell) : std::vector<BoardPosition>{*cell};
    // This cell was sent with the drag before, or is the first cell, inserted below.
    if (last_) cells.erase(cells.begin());
    // A drag begins in the cell the button went down in.
    if (!dragging_) cells.insert(cells.begin(), *pressedAt_);
    // Read before dragging_ changes: false for the first Drag of a stroke, true for later ones.
    const bool continues = dragging_;
    dragging_ = true;
    last_ = cell;
    queue.pushGesture(Drag{std::move(cells), continues});
}

void PointerStroke::release(InputQueue& queue) {
    if (pressedAt_ && !dragging_ && last_ == pressedAt_) queue.pushGesture(Click{*pressedAt_});
    cancel();
}

void PointerStroke::hold(InputQueue& queue) {
    if (!pressedAt_ || dragging_ || last_ != pressedAt_) return;
    queue.pushGesture(SecondClick{*pressedAt_});
    cancel();
}

void PointerStroke::cancel() {
    pressedAt_.reset();
    last_.reset();
    dragging_ = false;
}

}  // namespace glow
