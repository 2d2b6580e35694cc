#include "platform/boards/board_typing.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace glow {
namespace {

constexpr BoardCell kBlankCell{};

// The colours that + and - reach, one after the other: 1..15, then 20..245.
int colourStep(int colour) { return colour <= 15 ? colour : colour - 4; }

int stepsBetween(BoardCell from, BoardCell to) {
    return std::abs(from.glyph - to.glyph) + colourSteps(from.colour, to.colour);
}

class KeyList {
public:
    void add(const KeyText& key, int count = 1) {
        for (int i = 0; i < count; ++i)
            keys_.push_back(key);
    }
    void addSteps(BoardCell from, BoardCell to) {
        add(characterKey(to.glyph > from.glyph ? 'R' : 'L'), std::abs(to.glyph - from.glyph));
        add(characterKey(to.colour > from.colour ? '+' : '-'), colourSteps(from.colour, to.colour));
    }
    // The cursor from one cell to another: column first, then row.
    void addMoves(int fromColumn, int fromRow, int toColumn, int toRow) {
        add(extendedKey(toColumn > fromColumn ? scan::kRight : scan::kLeft), std::abs(toColumn - fromColumn));
        add(extendedKey(toRow > fromRow ? scan::kDown : scan::kUp), std::abs(toRow - fromRow));
    }
    std::vector<KeyText> take() { return std::move(keys_); }

private:
    std::vector<KeyText> keys_;
};

constexpr int kNoClipboard = -1;

// When to copy: the fewest steps for painting the cells in their order, each
// from blank or pasted from the clipboard, with A wherever a copy pays. The
// clipboard holds the last cell copied, so the choice is a shortest path over
// (cell, cell last copied), at most 920 x 920 steps.
struct CopyPlan {
    std::vector<int> clipboardBefore;  // the cell whose values the clipboard holds, or kNoClipboard
    std::vector<bool> copyAfter;
};

int paintingSteps(BoardCell target, std::optional<BoardCell> clipboard) {
    const int fromBlank = stepsBetween(kBlankCell, target);
    if (!clipboard) return fromBlank;
    return std::min(fromBlank, 1 + stepsBetween(*clipboard, target));
}

CopyPlan planCopies(const std::vector<BoardCell>& cells) {
    const std::size_t count = cells.size();
    // keys[k + 1]: the fewest keys so far with cell k's values in the
    // clipboard (k = kNoClipboard: whatever the editor's clipboard held).
    constexpr int kUnreachable = 1 << 30;
    std::vector<int> keys(count + 1, kUnreachable);
    keys[0] = 0;
    std::vector<int> copiedFrom(count, kNoClipboard);
    for (std::size_t i = 0; i < count; ++i) {
        int best = kUnreachable;
        for (std::size_t k = 0; k <= i; ++k) {
            if (keys[k] == kUnreachable) continue;
            const std::optional<BoardCell> clipboard =
                k == 0 ? std::nullopt : std::optional<BoardCell>(cells[k - 1]);
            keys[k] += paintingSteps(cells[i], clipboard);
            if (keys[k] < best) {
                best = keys[k];
                copiedFrom[i] = static_cast<int>(k) - 1;
            }
        }
        keys[i + 1] = best + 1;
    }
    CopyPlan plan{std::vector<int>(count, kNoClipboard), std::vector<bool>(count, false)};
    int clipboard = static_cast<int>(std::min_element(keys.begin(), keys.end()) - keys.begin()) - 1;
    for (std::size_t i = count; i-- > 0;) {
        if (clipboard == static_cast<int>(i)) {
            plan.copyAfter[i] = true;
            clipboard = copiedFrom[i];
        }
        plan.clipboardBefore[i] = clipboard;
    }
    return plan;
}

}  // namespace

int colourSteps(int from, int to) { return std::abs(colourStep(from) - colourStep(to)); }

std::vector<KeyText> boardTypingKeys(const Board& board) {
    struct Target {
        int column;
        int row;
        BoardCell cell;
    };
    std::vector<Target> targets;
    for (int row = 1; row <= kBoardRows; ++row) {
        const bool leftToRight = row % 2 == 1;
        for (int i = 0; i < kBoardColumns; ++i) {
            const int column = leftToRight ? 1 + i : kBoardColumns - i;
            const BoardCell cell = board.at(column, row);
            if (!isBoardCell(cell)) {
                throw BoardOutOfRange("cell (" + std::to_string(column) + ", " + std::to_string(row) +
                                      ") holds glyph " + std::to_string(cell.glyph) + " in colour " +
                                      std::to_string(cell.colour) + ", which the editor cannot paint");
            }
            if (cell != kBlankCell) targets.push_back({column, row, cell});
        }
    }

    KeyList keys;
    keys.add(extendedKey(scan::kF1));
    keys.add(characterKey('X'));
    keys.addMoves(kBoardColumns, kBoardRows, 1, 1);
    std::vector<BoardCell> cells;
    cells.reserve(targets.size());
    for (const Target& target : targets)
        cells.push_back(target.cell);
    const CopyPlan plan = planCopies(cells);
    int column = 1;
    int row = 1;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Target& target = targets[i];
        keys.addMoves(column, row, target.column, target.row);
        column = target.column;
        row = target.row;
        const int clipboard = plan.clipboardBefore[i];
        const BoardCell copied =
            clipboard == kNoClipboard ? kBlankCell : cells[static_cast<std::size_t>(clipboard)];
        if (clipboard != kNoClipboard &&
            1 + stepsBetween(copied, target.cell) < stepsBetween(kBlankCell, target.cell)) {
            keys.add(characterKey('B'));
            keys.addSteps(copied, target.cell);
        } else {
            keys.addSteps(kBlankCell, target.cell);
        }
        if (plan.copyAfter[i]) keys.add(characterKey('A'));
    }
    keys.addMoves(column, row, 1, 1);
    return keys.take();
}

}  // namespace glow
