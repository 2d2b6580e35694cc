#include "platform/hosts/window/presenter.h"

#include "platform/hosts/window/x11_display.h"

namespace glow {

std::unique_ptr<Presenter> makePresenter(SDL_Window* window, Presentation wanted, std::string& whyNot) {
    if (wanted == Presentation::framebuffer) return makeFramebufferPresenter(window, whyNot);
    if (wanted == Presentation::renderer) return makeRendererPresenter(window, false, whyNot);

    // Asking for a renderer where none can be on hardware would already
    // start Mesa's CPU threads, so the X server is asked first.
    if (xServerRendersDirectly(window)) {
        if (auto hardware = makeRendererPresenter(window, true, whyNot)) return hardware;
    }
    if (auto framebuffer = makeFramebufferPresenter(window, whyNot)) return framebuffer;
    // Some video drivers (Wayland) have no framebuffer of their own.
    return makeRendererPresenter(window, false, whyNot);
}

}  // namespace glow
