#include "app/program_board.h"

#include "platform/numbers.h"

namespace glow {
namespace {

RunStage stageOf(Phase phase) {
    switch (phase) {
        case Phase::startUp:
        case Phase::title: return RunStage::beforeEditing;
        case Phase::editing: return RunStage::editing;
        case Phase::outputView: return RunStage::outputView;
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
    if (program.phase() == Phase::startUp) return viewed;
    const ProgramState& state = program.state();
    viewed.board = boardOfProgram(state);
    viewed.cursor = {toInt16(state.cursorColumn), toInt16(state.cursorRow)};
    // A copies a cell in the board's ranges: colour 0 is what the
    // clipboard holds before the first A.
    if (state.clipboardColour != 0) {
        viewed.clipboard = BoardCell{static_cast<std::uint8_t>(toInt16(state.clipboardGlyph)),
                                     static_cast<std::uint8_t>(toInt16(state.clipboardColour))};
    }
    return viewed;
}

CursorCell viewCursorCell(const Program& program) {
    CursorCell viewed;
    viewed.stage = stageOf(program.phase());
    if (program.phase() == Phase::startUp) return viewed;
    const ProgramState& state = program.state();
    viewed.cursor = {toInt16(state.cursorColumn), toInt16(state.cursorRow)};
    if (isBoardPosition(viewed.cursor)) {
        viewed.cell = {static_cast<std::uint8_t>(state.glyphAt(state.cursorColumn, state.cursorRow)),
                       static_cast<std::uint8_t>(state.colourAt(state.cursorColumn, state.cursorRow))};
    }
    return viewed;
}

BoardHandling boardHandlingOf(const Program& program, std::optional<OpenedBoard> opened,
                              KeptHistory keptHistory) {
    return {[&program] { return viewBoard(program); }, std::move(opened), std::move(keptHistory),
            [&program] { return viewCursorCell(program); }};
}

}  // namespace glow
