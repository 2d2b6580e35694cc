// What the planner types and the history keeps: for one cell, one row and
// a whole board changed on a painted board, the keys typed against the
// least the differing cells need (the fewest value keys of each cell, from
// its value or pasted, and one arrow a cell); the time to plan; and the
// memory of 10,000 steps. Prints NAME<TAB>VALUE<TAB>UNIT lines.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "app/scripted_run.h"
#include "platform/boards/board_planner.h"
#include "platform/boards/edit_history.h"
#include "tests/bench/figures.h"

namespace {

using namespace glow;

constexpr int kRuns = 5;

BoardCell randomCell(std::mt19937& random) {
    const int colour = std::uniform_int_distribution<int>(1, 236)(random);
    return {static_cast<std::uint8_t>(std::uniform_int_distribution<int>(32, 255)(random)),
            static_cast<std::uint8_t>(colour <= 15 ? colour : colour + 4)};
}

Board randomBoard(std::mt19937& random) {
    Board board;
    for (auto& cell : board.cells)
        cell = randomCell(random);
    return board;
}

// The keys the cells that differ need, each on its own: its value's steps
// from its own or, where the user copied a cell, B and the steps from that;
// and the arrows, at least one a cell away from the cursor and at least the
// way to the farthest cell and back. Copies of cells typed before (A) may
// take the planner below it.
int keysEachOnItsOwn(const ViewedBoard& now, const Board& wanted) {
    int values = 0;
    int away = 0;
    int farthest = 0;
    for (int row = 1; row <= kBoardRows; ++row) {
        for (int column = 1; column <= kBoardColumns; ++column) {
            const BoardCell from = now.board.at(column, row);
            const BoardCell to = wanted.at(column, row);
            if (from == to) continue;
            int keys = valueSteps(from, to);
            if (now.clipboard) keys = std::min(keys, 1 + valueSteps(*now.clipboard, to));
            values += keys;
            const int distance = std::abs(column - now.cursor.column) + std::abs(row - now.cursor.row);
            away += distance > 0 ? 1 : 0;
            farthest = std::max(farthest, distance);
        }
    }
    return values + std::max(away, 2 * farthest);
}

void printTyping(const char* what, const ViewedBoard& now, const Board& wanted) {
    const std::size_t typed = planKeys(now, {wanted, now.cursor, now.clipboard}).size();
    std::printf("planner: keys for %s, typed\t%zu\tkeys\n", what, typed);
    std::printf("planner: keys for %s, the cells each on its own\t%d\tkeys\n", what,
                keysEachOnItsOwn(now, wanted));
}

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Steps as a user makes them, through the hand of a scripted run: R and L
// in turn, each a step of one cell.
EditHistory historyOfSteps(int steps) {
    Script script;
    script.keys.push_back({10, characterKey(13)});
    for (int i = 0; i < steps; ++i)
        script.keys.push_back({20, i % 2 == 0 ? "R" : "L"});
    ScriptedRun run(std::move(script));
    run.run();
    return run.history();
}

}  // namespace

int main() {
    std::mt19937 random(5);
    ViewedBoard painted{randomBoard(random), RunStage::editing, {1, 1}, BoardCell{219, 4}};

    Board oneCell = painted.board;
    oneCell.at(20, 12) = randomCell(random);
    printTyping("one cell", painted, oneCell);
    Board oneRow = painted.board;
    for (int column = 1; column <= kBoardColumns; ++column)
        oneRow.at(column, 12) = randomCell(random);
    printTyping("one row", painted, oneRow);
    const Board another = randomBoard(random);
    printTyping("a full board", painted, another);
    const ViewedBoard fresh{Board{}, RunStage::editing, {1, 1}, std::nullopt};
    printTyping("a full board in a fresh editor", fresh, another);

    bench::Figure planning("planner: the keys for a full board worked out", "ms", 1);
    for (int i = 0; i < kRuns; ++i)
        planning.add(millisecondsOf([&] { planKeys(painted, {another, {1, 1}, painted.clipboard}); }));
    std::printf("%s\n", planning.line().c_str());

    const EditHistory steps = historyOfSteps(10'000);
    std::printf("history: steps kept\t%zu\tsteps\n", steps.stepsToUndo());
    std::printf("history: memory of 10,000 steps of one cell\t%.1f\tKiB\n",
                static_cast<double>(steps.bytesHeld()) / 1024.0);
    EditHistory boards;
    for (int i = 0; i < 10'000; ++i) {
        const Board before = randomBoard(random);
        boards.record(before, randomBoard(random), {1, 1}, {1, 1});
    }
    std::printf("history: memory of 10,000 steps of a whole board (X, an opened board)\t%.1f\tMiB\n",
                static_cast<double>(boards.bytesHeld()) / 1024.0 / 1024.0);
    return 0;
}
