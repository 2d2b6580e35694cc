#include "platform/boards/board_planner.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace glow {
namespace {

constexpr BoardCell kBlankCell{};
constexpr int kUnreachable = std::numeric_limits<int>::max() / 4;

// The colours that + and - reach, one after the other: 1..15, then 20..245.
int colourStep(int colour) { return colour <= 15 ? colour : colour - 4; }

int distance(BoardPosition from, BoardPosition to) {
    return std::abs(from.column - to.column) + std::abs(from.row - to.row);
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
    void addMoves(BoardPosition from, BoardPosition to) {
        add(extendedKey(to.column > from.column ? scan::kRight : scan::kLeft),
            std::abs(to.column - from.column));
        add(extendedKey(to.row > from.row ? scan::kDown : scan::kUp), std::abs(to.row - from.row));
    }
    std::vector<KeyText> take() { return std::move(keys_); }

private:
    std::vector<KeyText> keys_;
};

// One cell to change: where, from what, to what.
struct Paint {
    BoardPosition at;
    BoardCell from;
    BoardCell to;
};

// The cells in the order the cursor visits them, and the arrows that takes
// from the start to the last one.
struct Route {
    std::vector<Paint> paints;
    int moves = 0;
};

// The cells swept one line (a row, or a column) after the other, in the
// lines' order or backwards, each line from whichever end costs fewer
// arrows: the fewest for such sweeps, the leg to `end` counted.
// `paints` come row by row, each row from the left.
Route sweep(const std::vector<Paint>& inRows, BoardPosition start, BoardPosition end, bool byColumns,
            bool backwards) {
    // The cells line by line (each line in the order along it), lines in
    // the order swept.
    const int lineCount = byColumns ? kBoardColumns : kBoardRows;
    std::vector<std::vector<Paint>> byLine(static_cast<std::size_t>(lineCount));
    for (const Paint& paint : inRows) {
        const int line = byColumns ? paint.at.column : paint.at.row;
        const int index = backwards ? lineCount - line : line - 1;
        byLine[static_cast<std::size_t>(index)].push_back(paint);
    }
    std::vector<Paint> paints;
    paints.reserve(inRows.size());
    struct Line {
        std::size_t first, last;  // paints[first..last], in the order along the line
    };
    std::vector<Line> lines;
    for (const std::vector<Paint>& cells : byLine) {
        if (cells.empty()) continue;
        lines.push_back({paints.size(), paints.size() + cells.size() - 1});
        paints.insert(paints.end(), cells.begin(), cells.end());
    }
    // cost[e]: the fewest arrows through the lines so far, ending at the
    // line's low end (e = 0) or high end (e = 1); how[k][e]: the end line
    // k was entered at for that.
    std::array<int, 2> cost{0, 0};
    std::array<BoardPosition, 2> at{start, start};
    std::vector<std::array<int, 2>> how(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const BoardPosition low = paints[lines[k].first].at;
        const BoardPosition high = paints[lines[k].last].at;
        const int length = distance(low, high);
        std::array<int, 2> next{};
        for (int endsAt = 0; endsAt < 2; ++endsAt) {
            const BoardPosition entry = endsAt == 1 ? low : high;
            int best = kUnreachable;
            for (int from = 0; from < (k == 0 ? 1 : 2); ++from) {
                const int total = cost[static_cast<std::size_t>(from)] +
                                  distance(at[static_cast<std::size_t>(from)], entry) + length;
                if (total < best) {
                    best = total;
                    how[k][static_cast<std::size_t>(endsAt)] = from;
                }
            }
            next[static_cast<std::size_t>(endsAt)] = best;
        }
        cost = next;
        at = {low, high};
    }
    Route route;
    if (lines.empty()) return route;
    const int last = cost[0] + distance(at[0], end) <= cost[1] + distance(at[1], end) ? 0 : 1;
    route.moves = cost[static_cast<std::size_t>(last)];
    std::vector<int> endsAt(lines.size());
    int e = last;
    for (std::size_t k = lines.size(); k-- > 0;) {
        endsAt[k] = e;
        e = how[k][static_cast<std::size_t>(e)];
    }
    route.paints.reserve(paints.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (endsAt[k] == 1) {
            for (std::size_t i = lines[k].first; i <= lines[k].last; ++i)
                route.paints.push_back(paints[i]);
        } else {
            for (std::size_t i = lines[k].last + 1; i-- > lines[k].first;)
                route.paints.push_back(paints[i]);
        }
    }
    return route;
}

// Putting the clipboard back at the end: A on a cell of the final board
// that holds it, on the way to the cursor; where none does, one cell made to
// hold it for the copy and then made back.
struct Restore {
    BoardPosition at;
    bool madeToHold = false;
    int keys = 0;  // beyond the arrows straight to the cursor
};

Restore restoreOf(const Board& board, BoardCell clipboard, BoardPosition last, BoardPosition cursor) {
    const int straight = distance(last, cursor);
    std::optional<Restore> best;
    for (int row = 1; row <= kBoardRows; ++row) {
        for (int column = 1; column <= kBoardColumns; ++column) {
            if (board.at(column, row) != clipboard) continue;
            const BoardPosition at{column, row};
            const int keys = 1 + distance(last, at) + distance(at, cursor) - straight;
            if (!best || keys < best->keys) best = Restore{at, false, keys};
        }
    }
    if (best) return *best;
    const BoardCell there = board.at(cursor.column, cursor.row);
    return {cursor, true, 2 * valueSteps(there, clipboard) + 1};
}

// When to paste and when to copy, for cells painted in a given order. The
// clipboard holds either what it held at the start (source 0) or the cell
// painted i-th, copied after it (source i + 1); the fewest keys are a
// shortest path over (cell, source), at most 920 x 921 steps.
struct Copying {
    bool allowed = false;              // A and B may be typed
    std::optional<BoardCell> atStart;  // what B pastes before any A
    std::optional<BoardCell> wanted;   // what the clipboard must end holding
    std::optional<Restore> restore;    // how, where it does not
};

struct CopyPlan {
    std::vector<char> paste;      // B before the steps
    std::vector<char> copyAfter;  // A after them
    std::vector<int> sourceBefore;
    bool restore = false;
    int keys = 0;  // steps, A, B and the restoring keys, no arrows
};

CopyPlan planCopies(const std::vector<Paint>& paints, const Copying& copying) {
    const std::size_t count = paints.size();
    const auto sourceValue = [&](std::size_t source) -> std::optional<BoardCell> {
        if (source == 0) return copying.atStart;
        return paints[source - 1].to;
    };
    const auto paintKeys = [&](std::size_t i, std::size_t source) {
        const int stepped = valueSteps(paints[i].from, paints[i].to);
        const std::optional<BoardCell> clipboard = sourceValue(source);
        if (!copying.allowed || !clipboard) return stepped;
        return std::min(stepped, 1 + valueSteps(*clipboard, paints[i].to));
    };
    std::vector<int> keys(count + 1, kUnreachable);
    keys[0] = 0;
    std::vector<std::size_t> copiedFrom(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        int best = kUnreachable;
        for (std::size_t source = 0; source <= i; ++source) {
            if (keys[source] == kUnreachable) continue;
            keys[source] += paintKeys(i, source);
            if (keys[source] < best) {
                best = keys[source];
                copiedFrom[i] = source;
            }
        }
        if (copying.allowed) keys[i + 1] = best + 1;
    }
    const auto needsRestore = [&](std::size_t source) {
        return copying.wanted && sourceValue(source) != copying.wanted;
    };
    std::size_t end = 0;
    int fewest = kUnreachable;
    for (std::size_t source = 0; source <= count; ++source) {
        if (keys[source] == kUnreachable) continue;
        const int total = keys[source] + (needsRestore(source) ? copying.restore->keys : 0);
        if (total < fewest) {
            fewest = total;
            end = source;
        }
    }
    CopyPlan plan{std::vector<char>(count, 0), std::vector<char>(count, 0), std::vector<int>(count, 0),
                  needsRestore(end), fewest};
    std::size_t source = end;
    for (std::size_t i = count; i-- > 0;) {
        if (source == i + 1) {
            plan.copyAfter[i] = 1;
            source = copiedFrom[i];
        }
        plan.sourceBefore[i] = static_cast<int>(source);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<BoardCell> clipboard =
            sourceValue(static_cast<std::size_t>(plan.sourceBefore[i]));
        plan.paste[i] = static_cast<char>(copying.allowed && clipboard &&
                                          1 + valueSteps(*clipboard, paints[i].to) <
                                              valueSteps(paints[i].from, paints[i].to));
    }
    return plan;
}

// One way of typing the change, and what it costs.
struct Way {
    bool blankFirst = false;
    Route route;
    CopyPlan copies;
    std::optional<Restore> restore;
    int keys = 0;
};

std::string cellText(BoardPosition at) {
    return "(" + std::to_string(at.column) + ", " + std::to_string(at.row) + ")";
}

void checkWanted(const WantedBoard& wanted) {
    for (int row = 1; row <= kBoardRows; ++row) {
        for (int column = 1; column <= kBoardColumns; ++column) {
            const BoardCell cell = wanted.board.at(column, row);
            if (!isBoardCell(cell)) {
                throw BoardOutOfRange("cell " + cellText({column, row}) + " holds glyph " +
                                      std::to_string(cell.glyph) + " in colour " +
                                      std::to_string(cell.colour) + ", which the editor cannot paint");
            }
        }
    }
    if (!isBoardPosition(wanted.cursor))
        throw BoardOutOfRange("the cursor cannot stand at " + cellText(wanted.cursor));
    if (wanted.clipboard && !isBoardCell(*wanted.clipboard))
        throw BoardOutOfRange("the clipboard cannot hold glyph " + std::to_string(wanted.clipboard->glyph) +
                              " in colour " + std::to_string(wanted.clipboard->colour));
}

}  // namespace

bool isTypableBoard(const Board& board) {
    return std::all_of(board.cells.begin(), board.cells.end(), isBoardCell);
}

int colourSteps(int from, int to) { return std::abs(colourStep(from) - colourStep(to)); }

int valueSteps(BoardCell from, BoardCell to) {
    return std::abs(from.glyph - to.glyph) + colourSteps(from.colour, to.colour);
}

std::vector<KeyText> planKeys(const ViewedBoard& now, const WantedBoard& wanted) {
    checkWanted(wanted);
    if (now.stage == RunStage::farewell) return {};
    KeyList keys;
    BoardPosition start = now.cursor;
    if (now.stage != RunStage::editing) keys.add(extendedKey(scan::kF1));
    // The title screen leaves its board blank, the cursor at the first cell.
    if (now.stage == RunStage::beforeEditing) start = {1, 1};

    Copying copying;
    copying.allowed = wanted.clipboard.has_value();
    copying.atStart = now.clipboard;
    copying.wanted = wanted.clipboard;

    std::optional<Way> best;
    for (const bool blankFirst : {false, true}) {
        std::vector<Paint> paints;
        for (int row = 1; row <= kBoardRows; ++row) {
            for (int column = 1; column <= kBoardColumns; ++column) {
                const BoardCell from = blankFirst ? kBlankCell : now.board.at(column, row);
                const BoardCell to = wanted.board.at(column, row);
                if (from != to) paints.push_back({{column, row}, from, to});
            }
        }
        for (const bool byColumns : {false, true}) {
            for (const bool backwards : {false, true}) {
                Way way;
                way.blankFirst = blankFirst;
                way.route = sweep(paints, start, wanted.cursor, byColumns, backwards);
                const BoardPosition last = way.route.paints.empty() ? start : way.route.paints.back().at;
                if (wanted.clipboard)
                    way.restore = restoreOf(wanted.board, *wanted.clipboard, last, wanted.cursor);
                copying.restore = way.restore;
                way.copies = planCopies(way.route.paints, copying);
                way.keys =
                    (blankFirst ? 1 : 0) + way.route.moves + distance(last, wanted.cursor) + way.copies.keys;
                if (!best || way.keys < best->keys) best = std::move(way);
                // Along the columns or backwards is the same for no cells.
                if (paints.empty()) break;
            }
            if (paints.empty()) break;
        }
    }

    const Way& way = *best;
    if (way.blankFirst) keys.add(characterKey('X'));
    BoardPosition at = start;
    for (std::size_t i = 0; i < way.route.paints.size(); ++i) {
        const Paint& paint = way.route.paints[i];
        keys.addMoves(at, paint.at);
        at = paint.at;
        if (way.copies.paste[i] != 0) {
            const int source = way.copies.sourceBefore[i];
            const BoardCell clipboard =
                source == 0 ? *now.clipboard : way.route.paints[static_cast<std::size_t>(source - 1)].to;
            keys.add(characterKey('B'));
            keys.addSteps(clipboard, paint.to);
        } else {
            keys.addSteps(paint.from, paint.to);
        }
        if (way.copies.copyAfter[i] != 0) keys.add(characterKey('A'));
    }
    if (way.copies.restore) {
        const Restore& restore = *way.restore;
        keys.addMoves(at, restore.at);
        at = restore.at;
        const BoardCell there = wanted.board.at(at.column, at.row);
        if (restore.madeToHold) keys.addSteps(there, *wanted.clipboard);
        keys.add(characterKey('A'));
        if (restore.madeToHold) keys.addSteps(*wanted.clipboard, there);
    }
    keys.addMoves(at, wanted.cursor);
    return keys.take();
}

}  // namespace glow
