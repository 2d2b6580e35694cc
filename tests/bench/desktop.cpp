/*
 * Runs programs on a private X server and measures them from outside, by what appears on its
 * screen. Desktop brings up the server and, if it can, a window manager, finds windows by process
 * and sends keys. ScreenReader copies a part of the screen into memory shared with the server, and
 * the comparisons work on its last read. Subject starts a program and polls until the wanted
 * picture shows, checking on each turn that the process still lives. awaitPicture has to come
 * before awaitFullScreen, because it finds the window the latter watches.
 */
#include "tests/bench/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/bench/figures.h"

namespace glow::bench {
namespace {

// The message in awaitPicture spells out 30 s itself, so the two have to change together.
constexpr auto kPictureTimeout = 30s;

// Blank lines are passed over, and a file that cannot be opened gives an empty string.
std::string lastLineOf(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::string last;
    while (std::getline(file, line)) {
        if (!line.empty()) last = line;
    }
    return last;
}

}  // namespace

std::int64_t realNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The seconds are widened first, so the product is worked out in 64 bits.
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// True once two pixels differ, so a window still filled with one colour does not count. An empty
// picture gives false without touching picture[0].
bool showsSomething(const Picture& picture) {
    return std::any_of(picture.begin(), picture.end(),
                       [&](std::uint32_t pixel) { return pixel != picture[0]; });
}

// The shared image is kept while the size stays the same, so polling one window costs no new
// allocation. The area must lie within the screen, which areaOf ensures by clipping.
void ScreenReader::read(const Area& area) {
    if (image_ == nullptr || image_->width != area.width || image_->height != area.height)
        prepare(area.width, area.height);
    if (!XShmGetImage(display_, XDefaultRootWindow(display_), image_, area.x, area.y, AllPlanes))
        throw std::runtime_error("XShmGetImage failed");
}

// Copied row by row because the image may pad its rows, while a Picture is packed. Needs an
// earlier read().
Picture ScreenReader::picture() const {
    Picture pixels(static_cast<std::size_t>(image_->width) * static_cast<std::size_t>(image_->height));
    for (int y = 0; y < image_->height; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image_->width)], row(y),
                    rowBytes());
    return pixels;
}

// The picture must have the size of the last read; nothing here checks it. Returns at the first
// row that differs.
bool ScreenReader::shows(const Picture& pixels) const {
    for (int y = 0; y < image_->height; ++y) {
        if (std::memcmp(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image_->width)],
                        row(y), rowBytes()) != 0)
            return false;
    }
    return true;
}

// Counts whole 32-bit pixels, which is why prepare() accepts no other depth of storage.
std::size_t ScreenReader::differingPixels(const Picture& pixels) const {
    std::size_t differing = 0;
    for (int y = 0; y < image_->height; ++y) {
        const auto* now = reinterpret_cast<const std::uint32_t*>(row(y));
        const std::uint32_t* then =
            &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image_->width)];
        for (int x = 0; x < image_->width; ++x)
            differing += now[x] != then[x] ? 1 : 0;
    }
    return differing;
}

const char* ScreenReader::row(int y) const {
    return image_->data + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line;
}

std::size_t ScreenReader::rowBytes() const {
    return static_cast<std::size_t>(image_->width) * sizeof(std::uint32_t);
}

// The order matters: the image is created without data to learn its row length, the segment is
// sized from that, mapped here, and only then attached by the server. At 1920 by 1080 with 7680
// bytes a row that makes 8,294,400 bytes.
void ScreenReader::prepare(int width, int height) {
    release();
    const int screen = XDefaultScreen(display_);
    image_ = XShmCreateImage(display_, XDefaultVisual(display_, screen),
                             static_cast<unsigned>(XDefaultDepth(display_, screen)), ZPixmap, nullptr,
                             &segment_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image_ == nullptr || image_->bits_per_pixel != 32) {
        release();
        throw std::runtime_error("the X server offers no 32-bit shared-memory image");
    }
    segment_.shmid = shmget(
        IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height),
        IPC_CREAT | 0600);
    // A failed shmget becomes a null pointer, so one test below covers both calls.
    void* memory = segment_.shmid < 0 ? nullptr : shmat(segment_.shmid, nullptr, 0);
    // shmat reports failure as (void*)-1, an integer cast by definition.
    void* const failed =
        reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));  // NOLINT(performance-no-int-to-ptr)
    const bool mapped = memory != nullptr && memory != failed;
    if (!mapped) {
        // A segment outlives its process unless it is removed, and release() does not remove it,
        // so it is done here.
        if (segment_.shmid >= 0) shmctl(segment_.shmid, IPC_RMID, nullptr);
        release();
        throw std::runtime_error("no shared memory for reading the screen");
    }
    segment_.shmaddr = image_->data = static_cast<char*>(memory);
    segment_.readOnly = False;
    const bool attached = XShmAttach(display_, &segment_) != 0;
    // Waits until the server has handled the attach request; marking the segment for removal
    // earlier could leave the server nothing to attach to.
    XSync(display_, False);
    // Freed as soon as both sides let go of it.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (!attached) {
        release();
        throw std::runtime_error("the X server cannot attach shared memory");
    }
    attached_ = true;
}

// Does nothing without an image, so it may be called again. The server is told to detach and given
// time to do so before the memory is unmapped here, and the data pointer is cleared so that the
// image is not destroyed while pointing at unmapped memory.
void ScreenReader::release() {
    if (image_ == nullptr) return;
    if (attached_) XShmDetach(display_, &segment_);
    XSync(display_, False);
    if (image_->data != nullptr) shmdt(image_->data);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    attached_ = false;
    segment_ = {};
}

// Returns null with the cause in whyNot if the server does not start or lacks an extension: shared
// memory serves the reader, XTEST the keys. A missing window manager is no failure; managed_
// records it for activate().
std::unique_ptr<Desktop> Desktop::start(int width, int height, const std::string& work, std::string& whyNot) {
    std::unique_ptr<Desktop> desktop(new Desktop(width, height));
    desktop->server_ = test::XvfbServer::start(whyNot, width, height);
    if (!desktop->server_) return nullptr;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XShmQueryExtension(desktop->display()) ||
        !XTestQueryExtension(desktop->display(), &event, &error, &major, &minor)) {
        whyNot = "the X server lacks MIT-SHM or XTEST";
        return nullptr;
    }
    desktop->reader_ = std::make_unique<ScreenReader>(desktop->display());
    desktop->windowManager_ = test::startOpenbox(*desktop->server_, work + "/openbox");
    desktop->managed_ = desktop->windowManager_ != nullptr;
    return desktop;
}

// The part of the window that is on the screen: a window 100 wide at x = -10 gives x 0 and width
// 90. Hidden windows and those wholly outside give nothing.
std::optional<Area> Desktop::areaOf(Window window) const {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display(), window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes hold a position relative to the parent, which may be a window manager's
    // frame, so the corner is translated to the root window.
    if (!XTranslateCoordinates(display(), window, XDefaultRootWindow(display()), 0, 0, &x, &y, &child))
        return std::nullopt;
    Area area{std::max(x, 0), std::max(y, 0), 0, 0};
    area.width = std::min(x + attributes.width, width_) - area.x;
    area.height = std::min(y + attributes.height, height_) - area.y;
    if (area.width <= 0 || area.height <= 0) return std::nullopt;
    return area;
}

// Asks the window manager if there is one, and otherwise sets the focus directly. Either way the
// change may take effect later, so the focus is polled for up to 10 s before giving up.
void Desktop::activate(Window window) {
    if (managed_) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display(), "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // from a pager: the window manager does not refuse it
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display(), XDefaultRootWindow(display()), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XSetInputFocus(display(), window, RevertToPointerRoot, CurrentTime);
    }
    XSync(display(), False);
    const auto deadline = Clock::now() + 10s;
    while (!hasFocus(window)) {
        if (Clock::now() > deadline) throw std::runtime_error("the window never got the keyboard");
        std::this_thread::sleep_for(5ms);
    }
}

// One call is a press or a release, not both. Only the key itself is sent, so a symbol that needs
// Shift needs Shift sent as well. The flush sends the event now instead of leaving it in Xlib's
// buffer.
void Desktop::send(KeySym key, bool down) {
    XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), key), down ? True : False, CurrentTime);
    XFlush(display());
}

std::optional<long> Desktop::processOf(Window window) const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display(), window, XInternAtom(display(), "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::optional<long> pid;
    // Xlib hands out 32-bit properties as an array of long, even where long has 64 bits.
    if (format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
    XFree(data);
    return pid;
}

// Searches depth first for a visible window that carries the process's number, going into each
// child that does not match, since a window manager may wrap the window in a frame. Returns 0 if
// none is found.
Window Desktop::windowOf(pid_t pid, Window parent) const {
    Window root = 0;
    Window above = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display(), parent, &root, &above, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        if (processOf(children[i]) == pid && areaOf(children[i])) {
            found = children[i];
        } else {
            found = windowOf(pid, children[i]);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Whether the keyboard goes to the window or a window inside it.
bool Desktop::hasFocus(Window window) const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    const Window root = XDefaultRootWindow(display());
    // Climbs from the focused window towards the root, because a program may give the keyboard to
    // a child of its main window.
    while (focus != None && focus != PointerRoot && focus != root) {
        if (focus == window) return true;
        Window treeRoot = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display(), focus, &treeRoot, &parent, &children, &count)) return false;
        if (children != nullptr) XFree(children);
        focus = parent;
    }
    return false;
}

Subject::Subject(Desktop& desktop, const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& environment, std::string log)
    : desktop_(desktop), log_(std::move(log)) {
    std::map<std::string, std::string> changes = {
        {"DISPLAY", desktop.name()}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};
    // The caller's values are applied last and so replace the ones above.
    for (const auto& [name, value] : environment)
        changes[name] = value;
    // Taken before the process is created, so the time to the first picture includes starting it.
    launched_ = Clock::now();
    process_ = std::make_unique<test::ChildProcess>(argv, changes, log_);
}

Subject::~Subject() {
    process_->signal(SIGTERM);
    process_->waitForExit(5s);
}

// Returns the milliseconds from launch to the first accepted picture, including the time taken to
// read and test it. The window is looked up until found and then kept, but its area is asked for
// on each turn because it may still move or grow.
double Subject::awaitPicture(const std::function<bool(const Picture&)>& isPicture) {
    const auto deadline = Clock::now() + kPictureTimeout;
    for (;;) {
        // Comes first on each turn, so a program that dies is reported with its last log line at
        // once and not as a timeout.
        checkRunning("before showing a picture");
        if (window_ == 0) window_ = desktop_.windowOf(pid());
        if (window_ != 0) {
            if (const std::optional<Area> area = desktop_.areaOf(window_)) {
                desktop_.reader().read(*area);
                if (isPicture(desktop_.reader().picture())) {
                    area_ = *area;
                    return millisecondsBetween(launched_, Clock::now());
                }
            }
        }
        if (Clock::now() > deadline) throw std::runtime_error("no picture within 30 s");
        std::this_thread::sleep_for(1ms);
    }
}

void Subject::awaitFullScreen(const std::function<bool(const Picture&)>& isPicture, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        checkRunning("while going full screen");
        const std::optional<Area> area = desktop_.areaOf(window_);
        // areaOf clips to the screen, so equal width and height mean that the window covers all of
        // it.
        if (area && area->width == desktop_.width() && area->height == desktop_.height() &&
            isPicture(desktop_.read(*area))) {
            area_ = *area;
            return;
        }
        if (Clock::now() > deadline) {
            throw std::runtime_error(
                "the window did not go full screen within " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) + " s");
        }
        std::this_thread::sleep_for(10ms);
    }
}

void Subject::awaitNewScreen(const Area& area, const Picture& before, double share, Clock::duration timeout,
                             const std::string& what) {
    // The share is a fraction of the area: 0.5 of 640 by 400 needs 128,000 changed pixels. The
    // picture before must have been read from an area of the same size.
    const auto needed = static_cast<std::size_t>(share * area.width * area.height);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        checkRunning(("before showing " + what).c_str());
        desktop_.reader().read(area);
        if (desktop_.reader().differingPixels(before) >= needed) return;
        if (Clock::now() > deadline) {
            throw std::runtime_error(
                what + " did not show within " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) + " s");
        }
        std::this_thread::sleep_for(5ms);
    }
}

void Subject::checkRunning(const char* when) {
    // A wait of 0 ms only asks whether the process has ended. The message then reads like "ended
    // with status 1 while idle", followed by the last log line in brackets.
    if (const std::optional<int> status = process_->waitForExit(0ms)) {
        std::string why = "ended with status " + std::to_string(*status) + " " + when;
        const std::string last = lastLineOf(log_);
        if (!last.empty()) why += " (" + last + ")";
        throw std::runtime_error(why);
    }
}

std::pair<double, double> Subject::idleCpu(int seconds, pid_t server) {
    // The meter is made before the sleep and read after it. The shares come in the order of the
    // processes given: the program, then the server.
    const CpuMeter meter({pid(), server});
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const std::vector<std::optional<double>> shares = meter.percentOfACore();
    // Checked before the shares are used, so a program that ended is reported with its status
    // instead of as a lost process.
    checkRunning("while idle");
    if (!shares[0] || !shares[1]) throw std::runtime_error("lost the process while idle");
    return {*shares[0], *shares[1]};
}

double Subject::peakMemory() const {
    const std::optional<double> peak = peakResidentMebibytes(pid());
    if (!peak) throw std::runtime_error("no VmHWM in /proc");
    return *peak;
}

}  // namespace glow::bench
