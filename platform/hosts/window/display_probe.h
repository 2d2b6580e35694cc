#pragma once

// Where the window host can show a window, read from the environment and
// asked of the displays before SDL starts: SDL itself would go on to drivers
// that show nobody anything, report a missing XDG_RUNTIME_DIR on a line of
// its own, or crash (SDL 2.26 on a Wayland compositor without a seat).

#include <optional>
#include <string>

namespace glow {

// Whether DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER names anything.
bool displayNamed();

// The video drivers SDL is to try, in order, as SDL_HINT_VIDEODRIVER takes
// them: those SDL_VIDEODRIVER names, else those of the displays named
// (x11 before wayland), without a Wayland compositor that cannot be used.
// nullopt, with the reason in `whyNot`, where that leaves none.
std::optional<std::string> videoDriversToTry(std::string& whyNot);

// Whether SDL's video driver `name` shows windows on a display: only x11
// and wayland; SDL's others (offscreen, dummy, KMS) would run the editor
// where nobody sees it.
bool showsWindows(const char* videoDriver);

// "no window can open: " and `what`, with the likely cause where the
// environment names an X display and leaves the choice of driver to SDL.
std::string noWindowReason(const std::string& what);

}  // namespace glow
