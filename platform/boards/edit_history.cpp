/*
 * Stores every step's cell changes end to end in one list, each step holding the start and length
 * of its own run, while a single count separates done steps from undone ones. Recording cuts off
 * the undone tail before appending; undo and redo only move the count and return an altered copy
 * of the board passed in. That board should be the one the done steps led to, since only the
 * changed cells are overwritten.
 */
#include "platform/boards/edit_history.h"

namespace glow {

void EditHistory::startStep() {
    // The undone steps' changes are the list's tail, so cutting at the first undone step removes
    // them all: with steps of 3, 2 and 4 changes and one done, 3 changes stay.
    if (done_ < steps_.size()) changes_.resize(steps_[done_].firstChange);
    steps_.resize(done_);
}

void EditHistory::endStep(std::uint32_t firstChange, BoardPosition cursorBefore, BoardPosition cursorAfter) {
    steps_.push_back(
        {firstChange, static_cast<std::uint16_t>(changes_.size() - firstChange),
         static_cast<std::uint8_t>(cursorBefore.column), static_cast<std::uint8_t>(cursorBefore.row),
         static_cast<std::uint8_t>(cursorAfter.column), static_cast<std::uint8_t>(cursorAfter.row)});
    done_ = steps_.size();
}

void EditHistory::record(const Board& before, const Board& after, BoardPosition cursorBefore,
                         BoardPosition cursorAfter) {
    // Returning before startStep keeps the redoable steps when nothing changed.
    if (before == after) return;
    startStep();
    // Taken after startStep, which may have shortened the list.
    const auto first = static_cast<std::uint32_t>(changes_.size());
    for (int row = 1; row <= kBoardRows; ++row) {
        for (int column = 1; column <= kBoardColumns; ++column) {
            if (before.at(column, row) == after.at(column, row)) continue;
            changes_.push_back({static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row),
                                before.at(column, row), after.at(column, row)});
        }
    }
    endStep(first, cursorBefore, cursorAfter);
}

void EditHistory::recordCell(BoardPosition at, BoardCell before, BoardCell after, BoardPosition cursorBefore,
                             BoardPosition cursorAfter) {
    if (before == after) return;
    startStep();
    const auto first = static_cast<std::uint32_t>(changes_.size());
    changes_.push_back(
        {static_cast<std::uint8_t>(at.column), static_cast<std::uint8_t>(at.row), before, after});
    endStep(first, cursorBefore, cursorAfter);
}

StepTarget EditHistory::applied(const Step& step, Board board, bool forwards) const {
    for (std::size_t i = step.firstChange; i < step.firstChange + step.changeCount; ++i) {
        const Change& change = changes_[i];
        board.at(change.column, change.row) = forwards ? change.after : change.before;
    }
    return forwards ? StepTarget{board, {step.columnAfter, step.rowAfter}}
                    : StepTarget{board, {step.columnBefore, step.rowBefore}};
}

std::optional<StepTarget> EditHistory::undo(const Board& board) {
    if (done_ == 0) return std::nullopt;
    // Lowered first, because the last done step sits at done_ - 1.
    --done_;
    return applied(steps_[done_], board, false);
}

std::optional<StepTarget> EditHistory::redo(const Board& board) {
    if (done_ == steps_.size()) return std::nullopt;
    return applied(steps_[done_++], board, true);
}

// Counts capacity, so room left over from dropped steps is included.
std::size_t EditHistory::bytesHeld() const {
    return sizeof(*this) + changes_.capacity() * sizeof(Change) + steps_.capacity() * sizeof(Step);
}

}  // namespace glow
