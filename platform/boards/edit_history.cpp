#include "platform/boards/edit_history.h"

namespace glow {

void EditHistory::record(const Board& before, const Board& after, BoardPosition cursorBefore,
                         BoardPosition cursorAfter) {
    const auto first = done_ < steps_.size() ? steps_[done_].firstChange : changes_.size();
    std::vector<Change> changes;
    for (int row = 1; row <= kBoardRows; ++row) {
        for (int column = 1; column <= kBoardColumns; ++column) {
            if (before.at(column, row) != after.at(column, row)) {
                changes.push_back({static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row),
                                   before.at(column, row), after.at(column, row)});
            }
        }
    }
    if (changes.empty()) return;
    steps_.resize(done_);
    changes_.resize(first);
    steps_.push_back(
        {static_cast<std::uint32_t>(changes_.size()), static_cast<std::uint16_t>(changes.size()),
         static_cast<std::uint8_t>(cursorBefore.column), static_cast<std::uint8_t>(cursorBefore.row),
         static_cast<std::uint8_t>(cursorAfter.column), static_cast<std::uint8_t>(cursorAfter.row)});
    changes_.insert(changes_.end(), changes.begin(), changes.end());
    done_ = steps_.size();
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
    --done_;
    return applied(steps_[done_], board, false);
}

std::optional<StepTarget> EditHistory::redo(const Board& board) {
    if (done_ == steps_.size()) return std::nullopt;
    return applied(steps_[done_++], board, true);
}

std::size_t EditHistory::bytesHeld() const {
    return sizeof(*this) + changes_.capacity() * sizeof(Change) + steps_.capacity() * sizeof(Step);
}

}  // namespace glow
