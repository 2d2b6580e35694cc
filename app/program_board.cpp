#include "app/program_board.h"

namespace glow {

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

}  // namespace glow
