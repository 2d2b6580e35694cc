#pragma once

// The steps of a run that undo takes back and redo makes again, kept as the
// cells each one changed and the cursor before and after it: a few bytes a
// step, so that a day's work fits in well under a megabyte.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/boards/board.h"
#include "platform/boards/viewed_board.h"

namespace glow {

// Where undo or redo takes the board and the cursor.
struct StepTarget {
    Board board;
    BoardPosition cursor;
};

class EditHistory {
public:
    // The change from `before` to `after` as one step, after the ones done
    // so far; those undone are dropped. A change of no cell is no step.
    void record(const Board& before, const Board& after, BoardPosition cursorBefore,
                BoardPosition cursorAfter);
    // The same for a step that changed the one cell `at`.
    void recordCell(BoardPosition at, BoardCell before, BoardCell after, BoardPosition cursorBefore,
                    BoardPosition cursorAfter);

    // `board` with the last step's cells as they were before it and the
    // cursor where it stood then; the step counts as undone. Nothing when no
    // step is left.
    std::optional<StepTarget> undo(const Board& board);
    // `board` with the next undone step's cells as it left them and the
    // cursor where it left it. Nothing when none is undone.
    std::optional<StepTarget> redo(const Board& board);

    std::size_t stepsToUndo() const { return done_; }
    std::size_t stepsToRedo() const { return steps_.size() - done_; }
    // The memory the steps take, for the benchmark.
    std::size_t bytesHeld() const;

private:
    struct Change {
        std::uint8_t column, row;
        BoardCell before, after;
    };
    struct Step {
        std::uint32_t firstChange;  // in changes_
        std::uint16_t changeCount;
        std::uint8_t columnBefore, rowBefore, columnAfter, rowAfter;
    };
    StepTarget applied(const Step& step, Board board, bool forwards) const;
    // Drops what could be redone: the changes of a new step come next.
    void startStep();
    void endStep(std::uint32_t firstChange, BoardPosition cursorBefore, BoardPosition cursorAfter);

    std::vector<Change> changes_;  // of all steps, in their order
    std::vector<Step> steps_;
    std::size_t done_ = 0;  // steps_[0, done_) are done, the rest undone
};

}  // namespace glow
