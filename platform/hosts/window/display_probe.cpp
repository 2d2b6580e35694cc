#include "platform/hosts/window/display_probe.h"

#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef GLOW_HAVE_WAYLAND
#include <wayland-client.h>
#endif

#include "platform/hosts/posix/environment_variable.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

bool named(const char* variable) { return !environmentVariable(variable).empty(); }

bool isWayland(const std::string& driver) { return strcasecmp(driver.c_str(), "wayland") == 0; }

std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

#ifdef GLOW_HAVE_WAYLAND
// Why the compositor on the socket `path` cannot be used, or empty. SDL 2.26
// dies of a null pointer where it has no seat, as under weston's headless
// backend; a desktop compositor has one with or without a keyboard plugged in.
std::string compositorWithoutSeat(const std::string& path) {
    wl_display* display = wl_display_connect(path.c_str());
    // Gone since the socket took a connection: SDL says so.
    if (display == nullptr) return {};
    bool seat = false;
    static constexpr wl_registry_listener kListener = {
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, &seat);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) return "the Wayland compositor on " + shownName(path) + " did not answer";
    if (!seat) {
        return "the Wayland compositor on " + shownName(path) +
               " has no keyboard or pointer (no wl_seat), which SDL cannot start without";
    }
    return {};
}
#else
std::string compositorWithoutSeat(const std::string&) { return {}; }
#endif

// Why no Wayland compositor can be used, in the words of the environment,
// or empty where one answers on its socket. Asked before SDL, whose Wayland
// library would otherwise report a missing XDG_RUNTIME_DIR on a line of its
// own and SDL then give no reason.
std::string waylandUnusable() {
    // A socket handed over cannot be asked without taking it from SDL.
    if (named("WAYLAND_SOCKET")) return {};
    const std::string name = named("WAYLAND_DISPLAY") ? environmentVariable("WAYLAND_DISPLAY") : "wayland-0";
    std::string path = name;
    if (name.front() != '/') {
        const std::string runtime = environmentVariable("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return "XDG_RUNTIME_DIR is not set, so the Wayland socket " + quotedName(name) +
                   " cannot be found";
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return "the Wayland socket path " + shownName(path) + " is too long";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return std::string("no socket for Wayland: ") + std::strerror(errno);
    const bool connected = connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int error = errno;
    close(socket);
    if (!connected)
        return "no Wayland compositor answers on " + shownName(path) + " (" + std::strerror(error) + ")";
    return compositorWithoutSeat(path);
}

}  // namespace

bool displayNamed() { return named("DISPLAY") || named("WAYLAND_DISPLAY") || named("SDL_VIDEODRIVER"); }

std::optional<std::string> videoDriversToTry(std::string& whyNot) {
    // An empty SDL_VIDEODRIVER counts as unset: SDL would take it over the
    // hint and try every driver of its own, ending with a dead DISPLAY in
    // its offscreen one.
    std::vector<std::string> drivers;
    if (named("SDL_VIDEODRIVER")) {
        drivers = splitAtCommas(environmentVariable("SDL_VIDEODRIVER"));
    } else {
        if (named("DISPLAY")) drivers.emplace_back("x11");
        if (named("WAYLAND_DISPLAY") || !named("DISPLAY")) drivers.emplace_back("wayland");
    }
    const auto wayland = std::find_if(drivers.begin(), drivers.end(), isWayland);
    if (wayland != drivers.end()) {
        if (std::string reason = waylandUnusable(); !reason.empty()) {
            if (drivers.size() == 1) {
                whyNot = std::move(reason);
                return std::nullopt;
            }
            drivers.erase(wayland);
        }
    }
    std::string list;
    for (const std::string& driver : drivers)
        list += (list.empty() ? "" : ",") + driver;
    return list;
}

bool showsWindows(const char* videoDriver) {
    return videoDriver != nullptr &&
           (std::strcmp(videoDriver, "x11") == 0 || std::strcmp(videoDriver, "wayland") == 0);
}

std::string noWindowReason(const std::string& what) {
    std::string reason = "no window can open: " + what;
    if (named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER"))
        reason += " (no X server answers on DISPLAY=" + shownName(environmentVariable("DISPLAY")) + ")";
    return reason;
}

}  // namespace glow
