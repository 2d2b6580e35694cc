#include "platform/hosts/window/x11_display.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <cstdio>

namespace glow {

#if defined(SDL_VIDEO_DRIVER_X11) && defined(GLOW_HAVE_X11)

namespace {

Display* xDisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

int endRun(Display*) {
    std::fputs("glowmarquint: error: lost the connection to the X server\n", stderr);
    // Xlib cannot go on after this; there is no display left to restore.
    _exit(1);
}

}  // namespace

bool xServerRendersDirectly(SDL_Window* window) {
    Display* display = xDisplayOf(window);
    if (display == nullptr) return true;
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
           XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

void reportLostXConnection() { XSetIOErrorHandler(endRun); }

#else

bool xServerRendersDirectly(SDL_Window*) { return true; }
void reportLostXConnection() {}

#endif

}  // namespace glow
