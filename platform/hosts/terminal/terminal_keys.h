#pragma once

// The control characters that the terminal host takes for itself, which the
// key probe names too. A terminal sends Ctrl with a letter as one byte,
// which tmux, GNU screen and SSH pass on as it is, the same with Shift or
// without: so Ctrl+Z stays the editor's key, and undo needs one of its own.
// Ctrl+U undoes: no key of the editor's, nor of tmux's or screen's (whose
// prefixes are Ctrl+B and Ctrl+A), and in raw mode no line editing either.
// Ctrl+L is both: it draws the drawing again and reaches the program.

#include <optional>
#include <string_view>

#include "platform/keyboard/host_action.h"

namespace glow {

constexpr std::string_view kSaveKey = "\x13";          // Ctrl+S
constexpr std::string_view kBringBackKey = "\x0f";     // Ctrl+O
constexpr std::string_view kUndoKey = "\x15";          // Ctrl+U
constexpr std::string_view kRedoKey = "\x19";          // Ctrl+Y
constexpr std::string_view kPickersKey = "\x10";       // Ctrl+P
constexpr std::string_view kBoardInWordsKey = "\x04";  // Ctrl+D
constexpr std::string_view kRepaintKey = "\x0c";       // Ctrl+L

// The host's action for `key`, if it is one of the host's own.
constexpr std::optional<HostAction> terminalHostAction(std::string_view key) {
    if (key == kSaveKey) return HostAction::saveScreen;
    if (key == kBringBackKey) return HostAction::bringBackBoard;
    if (key == kUndoKey) return HostAction::undo;
    if (key == kRedoKey) return HostAction::redo;
    if (key == kPickersKey) return HostAction::openPickers;
    if (key == kBoardInWordsKey) return HostAction::toggleBoardInWords;
    return std::nullopt;
}

}  // namespace glow
