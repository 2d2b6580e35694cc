#include "app/program_board.h"

namespace glow {
namespace {

RunStage stageOf(Phase phase) {
    switch (phase) {
        case Phase::startUp:
        case Phase::title: return RunStage::beforeEditing;
        case Phase::editing:
        case Phase::outputView: return RunStage::editing;
        case Phase::farewell:
        case Phase::ended: break;
    }
    return RunStage::farewell;
}

}  // namespace

// The grids hold 16-bit values that the editor's corrections keep in the
// board's ranges; a value outside them (never seen) is kept as its low byte.
Board boardOfProgram(const ProgramState& state) {
    Board board;
    for (int row = 1; row <= kBoardRows; ++row) {
        for (int column = 1; column <= kBoardColumns; ++column) {
            const auto c = static_cast<std::size_t>(column);
            const auto r = static_cast<std::size_t>(row);
            board.at(column, row) = {static_cast<std::uint8_t>(state.glyphs[c][r]),
                                     static_cast<std::uint8_t>(state.colours[c][r])};
        }
    }
    return board;
}

ViewedBoard viewBoard(const Program& program) {
    ViewedBoard viewed;
    viewed.stage = stageOf(program.phase());
    // Before the board is filled its grids are all 0: it is blank then.
    if (program.phase() != Phase::startUp) viewed.board = boardOfProgram(program.state());
    return viewed;
}

}  // namespace glow
