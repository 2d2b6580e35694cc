#include "platform/hosts/window/presenter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/hosts/window/x11_display.h"

namespace glow {
namespace {

bool onWayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

// Without a DRM render node the process can open, Mesa draws on the CPU.
bool renderNodeOpens() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().rfind("renderD", 0) != 0) continue;
        const int node = open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
        if (node >= 0) {
            close(node);
            return true;
        }
    }
    return false;
}

// Whether OpenGL in this window would draw on graphics hardware. Asking for
// a renderer to find out would already start Mesa's threads, one a core.
bool drawsOnGraphicsHardware(SDL_Window* window) {
    if (onWayland()) return renderNodeOpens();
    return xServerRendersDirectly(window);
}

// A window's size in window units and in drawable pixels.
struct WindowSizes {
    PixelSize units;
    PixelSize pixels;
};

WindowSizes sizesOf(SDL_Window* window) {
    WindowSizes sizes;
    SDL_GetWindowSize(window, &sizes.units.width, &sizes.units.height);
    SDL_GetWindowSizeInPixels(window, &sizes.pixels.width, &sizes.pixels.height);
    return sizes;
}

}  // namespace

double pixelsPerUnit(SDL_Window* window) {
    const WindowSizes sizes = sizesOf(window);
    if (sizes.units.width <= 0 || sizes.pixels.width <= 0) return 1;
    return static_cast<double>(sizes.pixels.width) / sizes.units.width;
}

PixelPoint drawablePixelOf(SDL_Window* window, int x, int y) {
    const WindowSizes sizes = sizesOf(window);
    if (sizes.units.width <= 0 || sizes.units.height <= 0) return {x, y};
    // Widened: a large drawable times a position overflows no int.
    return {static_cast<int>(static_cast<long long>(x) * sizes.pixels.width / sizes.units.width),
            static_cast<int>(static_cast<long long>(y) * sizes.pixels.height / sizes.units.height)};
}

std::unique_ptr<Presenter> makePresenter(SDL_Window* window, Presentation wanted, std::string& whyNot) {
    const auto framebuffer = [&] {
        return onWayland() ? makeWaylandPresenter(window, whyNot) : makeFramebufferPresenter(window, whyNot);
    };
    if (wanted == Presentation::framebuffer) return framebuffer();
    if (wanted == Presentation::renderer) return makeRendererPresenter(window, false, whyNot);

    if (drawsOnGraphicsHardware(window)) {
        if (auto hardware = makeRendererPresenter(window, true, whyNot)) return hardware;
    }
    if (auto drawn = framebuffer()) return drawn;
    return makeRendererPresenter(window, false, whyNot);
}

#ifndef GLOW_HAVE_WAYLAND
std::unique_ptr<Presenter> makeWaylandPresenter(SDL_Window*, std::string& whyNot) {
    whyNot = "built without libwayland-client";
    return nullptr;
}
#endif

}  // namespace glow
