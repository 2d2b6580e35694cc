#pragma once

// What a host does itself instead of typing a key for the program: the keys
// that save, go to full screen, bring a board back, undo and redo, open the
// pickers and say the board in words; and a board opened while the program
// runs, typed in when its turn in the queue comes.

namespace glow {

enum class HostAction {
    saveScreen,
    toggleFullscreen,
    bringBackBoard,
    undo,
    redo,
    openPickers,
    toggleBoardInWords,
    typeOpenedBoard,
};

}  // namespace glow
