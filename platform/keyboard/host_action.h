#pragma once

// What a host does itself with a key press instead of typing it for the
// program: the keys that save, go to full screen and bring a board back.

namespace glow {

enum class HostAction { saveScreen, toggleFullscreen, bringBackBoard };

}  // namespace glow
