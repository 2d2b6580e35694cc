#pragma once

// The window's series that are not taken beside DOSBox, each on a desktop
// of its own; each prints its figures as NAME<TAB>VALUE<TAB>UNIT lines.

#include <string>

namespace glow::bench {

// `program` with SDL_VIDEODRIVER=wayland under weston, over `runs` runs:
// idle CPU on the title and in the editor over `seconds` each, weston's CPU
// meanwhile, threads and peak memory. Rows "window on Wayland: ...".
void measureOnWayland(const std::string& program, const std::string& work, int runs, int seconds);

// `presses` Ctrl+S presses typed into `program` under openbox as fast as
// XTest takes them, then Alt+Enter, over `runs` runs: the time to type
// them, the time until the window is in full screen, the pictures written
// and the title at the end. Rows "window saves: ...".
void measureSaveBurst(const std::string& program, const std::string& work, int runs, int presses);

}  // namespace glow::bench
