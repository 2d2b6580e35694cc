#include "platform/hosts/window/x11_display.h"

#include <SDL_syswm.h>
#include <unistd.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(GLOW_HAVE_X11)
#include <X11/Xatom.h>
#endif

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

namespace glow {

#if defined(SDL_VIDEO_DRIVER_X11) && defined(GLOW_HAVE_X11)

namespace {

struct XWindowOf {
    Display* display;
    Window window;
};

// The X connection and X window that `window` has now; nullopt when it is
// not on X11.
std::optional<XWindowOf> xWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return XWindowOf{info.info.x11.display, info.info.x11.window};
}

// Set and called on the program's thread only.
std::function<void()> lastActOnLoss;
std::atomic<std::thread::id> lastActThread;
std::atomic<bool> endingForLoss{false};
// How long another thread waits for the program's to meet the loss: it
// looks at the connection at least every half second.
constexpr auto kProgramThreadMeetsLoss = std::chrono::seconds(3);

int endRun(Display*) {
    const std::thread::id programThread = lastActThread.load();
    if (programThread != std::thread::id() && std::this_thread::get_id() != programThread) {
        const auto deadline = std::chrono::steady_clock::now() + kProgramThreadMeetsLoss;
        while (!endingForLoss.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The program's thread ends the process once its last act is done.
        while (endingForLoss.load())
            pause();
    }
    if (!endingForLoss.exchange(true)) {
        if (std::this_thread::get_id() == programThread && lastActOnLoss) lastActOnLoss();
        std::fputs("glowmarquint: error: lost the connection to the X server\n", stderr);
    }
    // Xlib cannot go on after this; there is no display left to restore.
    _exit(1);
}

// Written by the error handler, which Xlib calls on the thread that reads
// the connection, and read by the host between events.
// The first error claims the text (Xlib may call the handler on two threads).
enum ErrorState { kNoError, kWriting, kNoted };
std::atomic<int> errorState{kNoError};
std::array<char, 160> errorText{};
std::atomic<Display*> watchedDisplay{nullptr};
std::atomic<XID> watchedWindow{0};
std::atomic<bool> watchedWindowGone{false};
XErrorHandler previousHandler = nullptr;

int noteError(Display* display, XErrorEvent* error) {
    // SDL also talks to the server on a second connection of its own: its
    // requests on a window that is gone end the run as well.
    const Display* watched = watchedDisplay.load();
    const bool windowGone = error->error_code == BadWindow || error->error_code == BadDrawable;
    const bool ours =
        watched == nullptr || display == watched || (windowGone && error->resourceid == watchedWindow.load());
    if (!ours) return previousHandler != nullptr ? previousHandler(display, error) : 0;
    if (windowGone && error->resourceid == watchedWindow.load()) watchedWindowGone.store(true);
    int none = kNoError;
    if (!errorState.compare_exchange_strong(none, kWriting)) return 0;
    std::array<char, 96> name{};
    XGetErrorText(display, error->error_code, name.data(), static_cast<int>(name.size()));
    std::snprintf(errorText.data(), errorText.size(), "%s: X error %s",
                  windowGone ? "the window was destroyed from outside" : "the X server refused a request",
                  name.data());
    errorState.store(kNoted);
    // Xlib goes on; the host ends the run at its next look.
    return 0;
}

// Runs on the thread that queues the event (SDL's, reading the X connection,
// for these) before it is queued; returns 0 to drop it.
int SDLCALL keepXEventsOfInterest(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT || event->syswm.msg == nullptr) return 1;
    const SDL_SysWMmsg& message = *event->syswm.msg;
    if (message.subsystem != SDL_SYSWM_X11) return 1;
    const int type = message.msg.x11.event.type;
    return type == FocusOut || type == DestroyNotify ? 1 : 0;
}

}  // namespace

bool xServerRendersDirectly(SDL_Window* window) {
    const auto x = xWindowOf(window);
    if (!x) return true;
    Display* display = x->display;
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
           XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

bool setXWindowIcons(SDL_Window* window, const std::vector<IconPixels>& icons) {
    const auto x = xWindowOf(window);
    if (!x) return false;
    // Width, height, then ARGB pixels row by row, each in a long (Xlib's
    // format-32 property), one icon after the other.
    std::vector<unsigned long> property;
    for (const IconPixels& icon : icons) {
        property.push_back(static_cast<unsigned long>(icon.size));
        property.push_back(static_cast<unsigned long>(icon.size));
        for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
            property.push_back(static_cast<unsigned long>(icon.rgba[i + 3]) << 24 |
                               static_cast<unsigned long>(icon.rgba[i]) << 16 |
                               static_cast<unsigned long>(icon.rgba[i + 1]) << 8 | icon.rgba[i + 2]);
        }
    }
    const Atom name = XInternAtom(x->display, "_NET_WM_ICON", False);
    XChangeProperty(x->display, x->window, name, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(property.data()),
                    static_cast<int>(property.size()));
    XFlush(x->display);
    return true;
}

void noteXErrors() {
    errorState.store(kNoError);
    watchedDisplay.store(nullptr);
    watchedWindow.store(0);
    watchedWindowGone.store(false);
    const XErrorHandler previous = XSetErrorHandler(noteError);
    if (previous != noteError) previousHandler = previous;
}

void noteXErrorsOf(SDL_Window* window) {
    const auto x = xWindowOf(window);
    if (!x) return;
    watchedWindow.store(x->window);
    watchedDisplay.store(x->display);
}

void stopNotingXErrors() {
    const XErrorHandler current = XSetErrorHandler(previousHandler);
    // A handler set after this one stays.
    if (current != noteError) XSetErrorHandler(current);
    watchedDisplay.store(nullptr);
    watchedWindow.store(0);
}

void reportLostXConnection() { XSetIOErrorHandler(endRun); }

void beforeLostXConnectionEnds(std::function<void()> lastAct) {
    lastActThread.store(lastAct ? std::this_thread::get_id() : std::thread::id());
    lastActOnLoss = std::move(lastAct);
}

void passOnXEventsOfInterest() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    SDL_SetEventFilter(keepXEventsOfInterest, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool keyboardLeftWindow(const SDL_SysWMmsg* message) {
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& event = message->msg.x11.event;
    return event.type == FocusOut && event.xfocus.detail != NotifyInferior &&
           event.xfocus.detail != NotifyPointer;
}

bool windowDestroyed(const SDL_SysWMmsg* message, SDL_Window* window) {
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& event = message->msg.x11.event;
    if (event.type != DestroyNotify) return false;
    const auto x = xWindowOf(window);
    if (!x || event.xdestroywindow.window != x->window) return false;
    watchedWindowGone.store(true);
    return true;
}

void beforeDestroyingWindow(SDL_Window* window) {
    if (!watchedWindowGone.load()) return;
    const auto x = xWindowOf(window);
    if (!x) return;
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.send_event = True;
    unmapped.xunmap.display = x->display;
    unmapped.xunmap.event = x->window;
    unmapped.xunmap.window = x->window;
    XPutBackEvent(x->display, &unmapped);
}

std::string takeXError() {
    if (errorState.load() != kNoted) return {};
    std::string text = errorText.data();
    errorState.store(kNoError);
    return text;
}

#else

bool xServerRendersDirectly(SDL_Window*) { return true; }
bool setXWindowIcons(SDL_Window*, const std::vector<IconPixels>&) { return false; }
void noteXErrors() {}
void noteXErrorsOf(SDL_Window*) {}
void stopNotingXErrors() {}
void reportLostXConnection() {}
void beforeLostXConnectionEnds(std::function<void()>) {}
void passOnXEventsOfInterest() {}
std::string takeXError() { return {}; }
bool keyboardLeftWindow(const SDL_SysWMmsg*) { return false; }
bool windowDestroyed(const SDL_SysWMmsg*, SDL_Window*) { return false; }
void beforeDestroyingWindow(SDL_Window*) {}

#endif

}  // namespace glow
