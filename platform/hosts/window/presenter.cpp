#include "platform/hosts/window/presenter.h"

#include <SDL_syswm.h>

#include <cstring>

namespace glow {
namespace {

// Whether the window's X server lets clients render directly on a graphics
// device. Without that (Xvfb, Xvnc, a remote display) OpenGL means Mesa on
// the CPU, whose threads cost while idle, and asking for a renderer alone
// would start them.
bool xServerRendersDirectly(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(GLOW_HAVE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(info.info.x11.display, "DRI3", &opcode, &event, &error) ||
           XQueryExtension(info.info.x11.display, "DRI2", &opcode, &event, &error);
#else
    (void)window;
    return true;
#endif
}

}  // namespace

std::unique_ptr<Presenter> makePresenter(SDL_Window* window, Presentation wanted, std::string& whyNot) {
    if (wanted == Presentation::framebuffer) return makeFramebufferPresenter(window, whyNot);
    if (wanted == Presentation::renderer) return makeRendererPresenter(window, false, whyNot);

    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
    if (!x11 || xServerRendersDirectly(window)) {
        if (auto hardware = makeRendererPresenter(window, true, whyNot)) return hardware;
    }
    if (auto framebuffer = makeFramebufferPresenter(window, whyNot)) return framebuffer;
    // Some video drivers (Wayland) have no framebuffer of their own.
    return makeRendererPresenter(window, false, whyNot);
}

}  // namespace glow
