#pragma once

// What a host does itself with a key press instead of typing it for the
// program: the keys that save, go to full screen, bring a board back, undo
// and redo, open the pickers, and say the board in words.

namespace glow {

enum class HostAction {
    saveScreen,
    toggleFullscreen,
    bringBackBoard,
    undo,
    redo,
    openPickers,
    toggleBoardInWords,
};

}  // namespace glow
