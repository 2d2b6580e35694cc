// glow-bench-window: the editor's window measured from outside, as a user
// gets it, with DOSBox running an idle DOS program in the same X server for
// comparison. Prints one figure a line: NAME<TAB>VALUE<TAB>UNIT.
//
//   glow-bench-window --program=PATH --work=DIR [--dos-program=PATH | --no-dos=REASON]
//                     [--runs=N] [--seconds=S] [--keys=K]
//
// Each run starts the program afresh in Xvfb (with openbox where it is
// installed) and takes: launch to the first picture on the screen; CPU of
// every thread of the program and, separately, of the X server over S idle
// seconds, read from /proc; key to screen, an XTest key press to the first
// changed pixel read back from the screen with XShmGetImage, K times; the
// peak resident memory. The editor is measured in a window on a 1920 x 1080
// screen and in full screen on a 3840 x 2160 one, DOSBox at its default
// cycles and at cycles=max, interleaved so that a busy machine weighs on
// all of them alike. A window of this program's own that repaints as soon
// as it gets a key gives the measurement's floor. DIR is an empty folder for
// DOSBox's configuration and the programs' logs.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/bench/figures.h"
#include "tests/window/x_server.h"

namespace glow::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::ChildProcess;
using test::Milliseconds;

// After a picture appears, the program may still be finishing its start.
constexpr auto kSettle = 500ms;
constexpr auto kPictureTimeout = 30s;
// Between keys, so that a change still on its way does not end the next wait.
constexpr auto kBetweenKeys = 50ms;
constexpr int kBlinksPerRun = 3;

struct Options {
    std::string program;
    std::string dosProgram;
    std::string noDos;
    std::string work;
    int runs = 5;
    int seconds = 3;
    int keys = 20;
};

// A stretch of the screen, in root window coordinates.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

using Picture = std::vector<std::uint32_t>;

std::int64_t realNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The editor's cursor blinks when the clock's half-second count changes.
constexpr std::int64_t kHalfSecond = 500'000'000;
std::int64_t halfSecondCount() { return realNanoseconds() / kHalfSecond; }
std::int64_t msIntoHalfSecond() { return realNanoseconds() % kHalfSecond / 1'000'000; }

void waitUntilIntoHalfSecond(std::int64_t fromMs, std::int64_t toMs) {
    while (msIntoHalfSecond() < fromMs || msIntoHalfSecond() > toMs)
        std::this_thread::sleep_for(1ms);
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Reads stretches of the screen as the X server holds it, through shared memory.
class ScreenReader {
public:
    explicit ScreenReader(Display* display) : display_(display) {}
    ~ScreenReader() { release(); }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Throws when the area cannot be read.
    void read(const Area& area) {
        if (image_ == nullptr || image_->width != area.width || image_->height != area.height)
            prepare(area.width, area.height);
        if (!XShmGetImage(display_, XDefaultRootWindow(display_), image_, area.x, area.y, AllPlanes))
            throw std::runtime_error("XShmGetImage failed");
    }
    Picture picture() const {
        Picture pixels(static_cast<std::size_t>(image_->width) * static_cast<std::size_t>(image_->height));
        for (int y = 0; y < image_->height; ++y)
            std::memcpy(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image_->width)],
                        row(y), rowBytes());
        return pixels;
    }
    bool shows(const Picture& pixels) const {
        for (int y = 0; y < image_->height; ++y) {
            if (std::memcmp(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image_->width)],
                            row(y), rowBytes()) != 0)
                return false;
        }
        return true;
    }

private:
    const char* row(int y) const {
        return image_->data + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line;
    }
    std::size_t rowBytes() const { return static_cast<std::size_t>(image_->width) * sizeof(std::uint32_t); }

    void prepare(int width, int height) {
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
        void* memory = segment_.shmid < 0 ? nullptr : shmat(segment_.shmid, nullptr, 0);
        // shmat reports failure as (void*)-1, an integer cast by definition.
        void* const failed =
            reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));  // NOLINT(performance-no-int-to-ptr)
        const bool mapped = memory != nullptr && memory != failed;
        if (!mapped) {
            if (segment_.shmid >= 0) shmctl(segment_.shmid, IPC_RMID, nullptr);
            release();
            throw std::runtime_error("no shared memory for reading the screen");
        }
        segment_.shmaddr = image_->data = static_cast<char*>(memory);
        segment_.readOnly = False;
        const bool attached = XShmAttach(display_, &segment_) != 0;
        XSync(display_, False);
        // Freed as soon as both sides let go of it.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (!attached) {
            release();
            throw std::runtime_error("the X server cannot attach shared memory");
        }
        attached_ = true;
    }

    void release() {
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

    Display* display_;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
    bool attached_ = false;
};

// Xvfb with a window manager (openbox, where it is installed).
class Desktop {
public:
    static std::unique_ptr<Desktop> start(int width, int height, const std::string& work,
                                          std::string& whyNot) {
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

    Display* display() const { return server_->display(); }
    const std::string& name() const { return server_->name(); }
    pid_t serverPid() const { return server_->pid(); }
    int width() const { return width_; }
    int height() const { return height_; }
    bool managed() const { return managed_; }
    ScreenReader& reader() { return *reader_; }

    Picture read(const Area& area) {
        reader_->read(area);
        return reader_->picture();
    }

    // Where the window is on the screen, cut to the screen; nullopt when it
    // is not shown.
    std::optional<Area> areaOf(Window window) const {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display(), window, &attributes) || attributes.map_state != IsViewable)
            return std::nullopt;
        int x = 0;
        int y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(display(), window, XDefaultRootWindow(display()), 0, 0, &x, &y, &child))
            return std::nullopt;
        Area area{std::max(x, 0), std::max(y, 0), 0, 0};
        area.width = std::min(x + attributes.width, width_) - area.x;
        area.height = std::min(y + attributes.height, height_) - area.y;
        if (area.width <= 0 || area.height <= 0) return std::nullopt;
        return area;
    }

    // The shown window that process `pid` named as its own (_NET_WM_PID), 0 when none.
    Window windowOf(pid_t pid) const { return windowOf(pid, XDefaultRootWindow(display())); }

    // Gives the window the keyboard, as clicking on it would.
    void activate(Window window) {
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

    void press(KeySym key) { send(key, true); }
    void release(KeySym key) { send(key, false); }

private:
    Desktop(int width, int height) : width_(width), height_(height) {}

    void send(KeySym key, bool down) {
        XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), key), down ? True : False, CurrentTime);
        XFlush(display());
    }

    std::optional<long> processOf(Window window) const {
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
        if (format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
        XFree(data);
        return pid;
    }

    Window windowOf(pid_t pid, Window parent) const {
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
    bool hasFocus(Window window) const {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display(), &focus, &revert);
        const Window root = XDefaultRootWindow(display());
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

    int width_;
    int height_;
    std::unique_ptr<test::XvfbServer> server_;
    std::unique_ptr<ScreenReader> reader_;
    std::unique_ptr<ChildProcess> windowManager_;
    bool managed_ = false;
};

// A key held down through XTest until this goes out of scope.
class HeldKey {
public:
    HeldKey(Desktop& desktop, KeySym key) : desktop_(desktop), key_(key) { desktop_.press(key_); }
    ~HeldKey() { desktop_.release(key_); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    Desktop& desktop_;
    KeySym key_;
};

std::string lastLineOf(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::string last;
    while (std::getline(file, line)) {
        if (!line.empty()) last = line;
    }
    return last;
}

// A program under measurement, with a window on the desktop.
class Subject {
public:
    Subject(Desktop& desktop, const std::vector<std::string>& argv,
            std::map<std::string, std::string> environment, std::string log)
        : desktop_(desktop), log_(std::move(log)) {
        environment["DISPLAY"] = desktop.name();
        environment["WAYLAND_DISPLAY"] = "";
        environment["SDL_VIDEODRIVER"] = "";
        launched_ = Clock::now();
        process_ = std::make_unique<ChildProcess>(argv, environment, log_);
    }
    ~Subject() {
        process_->signal(SIGTERM);
        process_->waitForExit(5s);
    }
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    pid_t pid() const { return process_->pid(); }
    Window window() const { return window_; }
    const Area& area() const { return area_; }

    // Waits until the program's window shows a picture that `isPicture`
    // accepts: the milliseconds from the launch.
    double awaitPicture(const std::function<bool(const Picture&)>& isPicture) {
        const auto deadline = Clock::now() + kPictureTimeout;
        for (;;) {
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

    // Waits until the window covers the whole screen and shows a picture again.
    void awaitFullScreen(const std::function<bool(const Picture&)>& isPicture) {
        const auto deadline = Clock::now() + 10s;
        for (;;) {
            checkRunning("while going full screen");
            const std::optional<Area> area = desktop_.areaOf(window_);
            if (area && area->width == desktop_.width() && area->height == desktop_.height() &&
                isPicture(desktop_.read(*area))) {
                area_ = *area;
                return;
            }
            if (Clock::now() > deadline) throw std::runtime_error("the window did not go full screen");
            std::this_thread::sleep_for(10ms);
        }
    }

    void checkRunning(const char* when) {
        if (const std::optional<int> status = process_->waitForExit(0ms)) {
            std::string why = "ended with status " + std::to_string(*status) + " " + when;
            const std::string last = lastLineOf(log_);
            if (!last.empty()) why += " (" + last + ")";
            throw std::runtime_error(why);
        }
    }

    // The share of a core used by the program and by the X server while
    // the screen idles for `seconds`.
    std::pair<double, double> idleCpu(int seconds) {
        const CpuMeter meter({pid(), desktop_.serverPid()});
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const std::vector<std::optional<double>> shares = meter.percentOfACore();
        checkRunning("while idle");
        if (!shares[0] || !shares[1]) throw std::runtime_error("lost the process while idle");
        return {*shares[0], *shares[1]};
    }

    double peakMemory() const {
        const std::optional<double> peak = peakResidentMebibytes(pid());
        if (!peak) throw std::runtime_error("no VmHWM in /proc");
        return *peak;
    }

private:
    Desktop& desktop_;
    std::string log_;
    std::unique_ptr<ChildProcess> process_;
    Clock::time_point launched_;
    Window window_ = 0;
    Area area_;
};

bool showsSomething(const Picture& picture) {
    return std::any_of(picture.begin(), picture.end(),
                       [&](std::uint32_t pixel) { return pixel != picture[0]; });
}

// Mode 13h with the DOS program's colour all over: the first picture that
// is not DOSBox's text screen.
bool filledWithOneColour(const Picture& picture) {
    return (picture[0] & 0xffffffu) != 0 && !showsSomething(picture);
}

// Presses `key` and reads `region` until it differs from how it looked just
// before: the milliseconds from the press to the changed pixels. Keys go in
// early in a half second and must show before its end, so that a blink
// never passes for their change. `whilePolling` runs between two reads.
double keyToScreen(Desktop& desktop, const Area& region, KeySym key,
                   const std::function<void()>& whilePolling = {}) {
    waitUntilIntoHalfSecond(30, 250);
    const Picture before = desktop.read(region);
    const std::int64_t halfSecond = halfSecondCount();
    const auto pressed = Clock::now();
    double elapsed = 0;
    {
        const HeldKey held(desktop, key);
        for (;;) {
            if (whilePolling) whilePolling();
            desktop.reader().read(region);
            if (!desktop.reader().shows(before)) break;
            if (halfSecondCount() != halfSecond)
                throw std::runtime_error("a key showed nothing before the next half second");
        }
        elapsed = millisecondsBetween(pressed, Clock::now());
    }
    std::this_thread::sleep_for(kBetweenKeys);
    return elapsed;
}

// The smallest area holding every pixel that a key changes.
Area changedByKey(Desktop& desktop, const Area& area, KeySym key) {
    const Picture before = desktop.read(area);
    keyToScreen(desktop, area, key);
    std::this_thread::sleep_for(100ms);
    const Picture after = desktop.read(area);
    int left = area.width;
    int top = area.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width) +
                                   static_cast<std::size_t>(x);
            if (before[at] == after[at]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) throw std::runtime_error("a key changed nothing on the screen");
    return {area.x + left, area.y + top, right - left + 1, bottom - top + 1};
}

// How late after the half-second boundary the blink shows in `region`.
double blinkLateness(Desktop& desktop, const Area& region) {
    waitUntilIntoHalfSecond(300, 450);
    const Picture before = desktop.read(region);
    const std::int64_t boundary = (halfSecondCount() + 1) * kHalfSecond;
    for (;;) {
        desktop.reader().read(region);
        const std::int64_t now = realNanoseconds();
        if (!desktop.reader().shows(before)) {
            if (now < boundary) throw std::runtime_error("the cursor changed before the half second");
            return static_cast<double>(now - boundary) / 1e6;
        }
        if (now > boundary + kHalfSecond) throw std::runtime_error("no blink within half a second");
    }
}

// What one run measures, by figure.
enum class What { start, idleTitle, idleEditor, serverTitle, serverEditor, keyToScreen, blink, memory };

struct Run {
    std::map<What, std::vector<double>> samples;
    std::string failure;  // why the run stopped early
};

// A row group of the table: one program in one setting, over its runs.
struct Series {
    enum class Kind { editor, dosbox, floor } kind;
    std::string setting;       // "1280 x 960 window", "default cycles"...
    std::string startSetting;  // where it started, when that differs
    std::vector<What> figures;
    std::vector<Run> runs;
    std::string notMeasured;
    Area keyRegion;  // the editor's cursor cell, for the floor
};

void measureEditor(Desktop& desktop, const Options& options, bool fullScreen, Series& series) {
    Run& run = series.runs.emplace_back();
    try {
        Subject editor(desktop, {options.program}, {}, options.work + "/editor.log");
        run.samples[What::start] = {editor.awaitPicture(showsSomething)};
        series.startSetting = std::to_string(editor.area().width) + " x " +
                              std::to_string(editor.area().height) + " window on a " +
                              std::to_string(desktop.width()) + " x " + std::to_string(desktop.height()) +
                              " screen";
        desktop.activate(editor.window());
        if (fullScreen) {
            {
                const HeldKey alt(desktop, XK_Alt_L);
                const HeldKey enter(desktop, XK_Return);
            }  // Enter goes up, then Alt
            editor.awaitFullScreen(showsSomething);
        }
        const Area& area = editor.area();
        series.setting = std::to_string(area.width) + " x " + std::to_string(area.height) +
                         (fullScreen ? " full screen" : " window");
        std::this_thread::sleep_for(kSettle);
        const auto [titleCpu, titleServerCpu] = editor.idleCpu(options.seconds);
        run.samples[What::idleTitle] = {titleCpu};
        run.samples[What::serverTitle] = {titleServerCpu};

        keyToScreen(desktop, area, XK_Return);
        std::this_thread::sleep_for(kSettle);
        const auto [editorCpu, editorServerCpu] = editor.idleCpu(options.seconds);
        run.samples[What::idleEditor] = {editorCpu};
        run.samples[What::serverEditor] = {editorServerCpu};

        // R and L step the cell's character up and down again.
        const Area cell = changedByKey(desktop, area, XK_r);
        series.keyRegion = cell;
        std::vector<double> keys;
        keys.reserve(static_cast<std::size_t>(options.keys));
        for (int i = 0; i < options.keys; ++i)
            keys.push_back(keyToScreen(desktop, cell, i % 2 == 0 ? XK_l : XK_r));
        run.samples[What::keyToScreen] = keys;
        std::vector<double> blinks;
        blinks.reserve(static_cast<std::size_t>(kBlinksPerRun));
        for (int i = 0; i < kBlinksPerRun; ++i)
            blinks.push_back(blinkLateness(desktop, cell));
        run.samples[What::blink] = blinks;
        run.samples[What::memory] = {editor.peakMemory()};
    } catch (const std::exception& error) {
        run.failure = error.what();
    }
}

std::string dosboxConfig(const Options& options, const std::string& cycles) {
    std::string path = options.work + "/dosbox-" + cycles + ".conf";
    std::ofstream config(path);
    if (cycles != "default") config << "[cpu]\ncycles=" << cycles << "\n";
    config << "[mixer]\nnosound=true\n"
           << "[midi]\nmpu401=none\nmididevice=none\n"
           << "[autoexec]\nmount c " << options.dosProgram.substr(0, options.dosProgram.rfind('/')) << "\n"
           << "c:\n"
           << options.dosProgram.substr(options.dosProgram.rfind('/') + 1) << "\n";
    if (!config) throw std::runtime_error("cannot write " + path);
    return path;
}

void measureDosbox(Desktop& desktop, const Options& options, const std::string& cycles, Series& series) {
    Run& run = series.runs.emplace_back();
    try {
        // A home of its own, so that no user's DOSBox configuration is read or written.
        const std::string home = options.work + "/home";
        Subject dosbox(desktop, {"dosbox", "-conf", dosboxConfig(options, cycles)},
                       {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}},
                       options.work + "/dosbox-" + cycles + ".log");
        run.samples[What::start] = {dosbox.awaitPicture(filledWithOneColour)};
        const Area& area = dosbox.area();
        series.setting = (cycles == "default" ? "default cycles" : "cycles=" + cycles) + ", " +
                         std::to_string(area.width) + " x " + std::to_string(area.height) + " window";
        desktop.activate(dosbox.window());
        std::this_thread::sleep_for(kSettle);
        const auto [cpu, serverCpu] = dosbox.idleCpu(options.seconds);
        run.samples[What::idleEditor] = {cpu};
        run.samples[What::serverEditor] = {serverCpu};

        // A key turns the colours of a block in the middle over.
        const Area block = changedByKey(desktop, area, XK_a);
        std::vector<double> keys;
        keys.reserve(static_cast<std::size_t>(options.keys));
        for (int i = 0; i < options.keys; ++i)
            keys.push_back(keyToScreen(desktop, block, XK_a));
        run.samples[What::keyToScreen] = keys;
        run.samples[What::memory] = {dosbox.peakMemory()};
    } catch (const std::exception& error) {
        run.failure = error.what();
    }
}

// The measurement's own floor: a window that repaints an area of the
// editor's cell's size as soon as the key reaches it.
void measureFloor(Desktop& desktop, const Area& cell, int keys, Series& series) {
    Run& run = series.runs.emplace_back();
    Display* display = desktop.display();
    const int width = std::max(cell.width, 8);
    const int height = std::max(cell.height, 8);
    series.setting = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    const Window window =
        XCreateSimpleWindow(display, XDefaultRootWindow(display), 0, 0, static_cast<unsigned>(width + 64),
                            static_cast<unsigned>(height + 64), 0, 0, 0);
    GC gc = XCreateGC(display, window, 0, nullptr);
    try {
        XSelectInput(display, window, KeyPressMask);
        XStoreName(display, window, "floor");
        XMapWindow(display, window);
        XSync(display, False);
        std::optional<Area> area;
        const auto deadline = Clock::now() + 10s;
        while (!(area = desktop.areaOf(window))) {
            if (Clock::now() > deadline) throw std::runtime_error("its window was never shown");
            std::this_thread::sleep_for(5ms);
        }
        desktop.activate(window);
        bool lit = false;
        const auto answer = [&] {
            while (XPending(display) > 0) {
                XEvent event{};
                XNextEvent(display, &event);
                if (event.type != KeyPress) continue;
                lit = !lit;
                XSetForeground(display, gc, lit ? 0xffffffUL : 0UL);
                XFillRectangle(display, window, gc, 32, 32, static_cast<unsigned>(width),
                               static_cast<unsigned>(height));
                XFlush(display);
            }
        };
        const Area region{area->x + 32, area->y + 32, width, height};
        std::vector<double> samples;
        samples.reserve(static_cast<std::size_t>(keys));
        for (int i = 0; i < keys; ++i)
            samples.push_back(keyToScreen(desktop, region, XK_a, answer));
        run.samples[What::keyToScreen] = samples;
    } catch (const std::exception& error) {
        run.failure = error.what();
    }
    XFreeGC(display, gc);
    XDestroyWindow(display, window);
    XSync(display, False);
}

std::string figureName(What what, const Series& series) {
    const bool editor = series.kind == Series::Kind::editor;
    const std::string program = editor ? "editor" : "DOSBox";
    switch (what) {
        case What::start: return "start to first picture, " + program;
        case What::idleTitle: return "idle CPU, title screen";
        case What::idleEditor: return editor ? "idle CPU, editor" : "idle CPU, DOSBox idle loop";
        case What::serverTitle: return "X server CPU meanwhile, title screen";
        case What::serverEditor: return "X server CPU meanwhile, " + program;
        case What::keyToScreen:
            return series.kind == Series::Kind::floor ? "key to screen, floor (own window answering at once)"
                                                      : "key to screen, " + program;
        case What::blink: return "blink shown after the half second, editor";
        case What::memory: return "peak memory, " + program;
    }
    return "";
}

struct Unit {
    const char* name;
    int decimals;
};

Unit unitOf(What what) {
    switch (what) {
        case What::start: return {"ms", 0};
        case What::idleTitle:
        case What::idleEditor:
        case What::serverTitle:
        case What::serverEditor: return {"% of a core", 3};
        case What::keyToScreen: return {"ms", 3};
        case What::blink: return {"ms", 2};
        case What::memory: return {"MiB", 1};
    }
    return {"", 0};
}

void print(const std::deque<Series>& table) {
    for (const What what : {What::start, What::idleTitle, What::idleEditor, What::serverTitle,
                            What::serverEditor, What::keyToScreen, What::blink, What::memory}) {
        for (const Series& series : table) {
            if (std::find(series.figures.begin(), series.figures.end(), what) == series.figures.end())
                continue;
            const std::string& setting =
                what == What::start && !series.startSetting.empty() ? series.startSetting : series.setting;
            const std::string name = "window: " + figureName(what, series) + ", " + setting;
            const Unit unit = unitOf(what);
            if (!series.notMeasured.empty()) {
                std::printf("%s\n", line(name, "-", "not measured: " + series.notMeasured).c_str());
                continue;
            }
            Figure figure(name, unit.name, unit.decimals);
            for (const Run& run : series.runs) {
                const auto found = run.samples.find(what);
                if (found != run.samples.end()) {
                    figure.addRun(found->second);
                } else {
                    figure.fail(run.failure.empty() ? "not measured" : run.failure);
                }
            }
            std::printf("%s\n", figure.line().c_str());
        }
    }
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos) return std::nullopt;
        const std::string name = argument.substr(0, equals);
        const std::string value = argument.substr(equals + 1);
        if (name == "--program") {
            options.program = value;
        } else if (name == "--dos-program") {
            options.dosProgram = value;
        } else if (name == "--no-dos") {
            options.noDos = value;
        } else if (name == "--work") {
            options.work = value;
        } else if (name == "--runs") {
            options.runs = std::max(1, std::stoi(value));
        } else if (name == "--seconds") {
            options.seconds = std::max(1, std::stoi(value));
        } else if (name == "--keys") {
            options.keys = std::max(1, std::stoi(value));
        } else {
            return std::nullopt;
        }
    }
    if (options.program.empty() || options.work.empty()) return std::nullopt;
    if (options.dosProgram.empty() && options.noDos.empty()) options.noDos = "no DOS program given";
    return options;
}

}  // namespace
}  // namespace glow::bench

int main(int argc, char** argv) {
    using namespace glow::bench;
    const std::optional<Options> parsed = parse(argc, argv);
    if (!parsed) {
        std::fprintf(
            stderr,
            "usage: glow-bench-window --program=PATH --work=DIR [--dos-program=PATH | --no-dos=REASON] "
            "[--runs=N] [--seconds=S] [--keys=K]\n");
        return 2;
    }
    Options options = *parsed;
    if (options.noDos.empty() && !glow::test::onPath("dosbox")) options.noDos = "dosbox is not installed";
    std::signal(SIGPIPE, SIG_IGN);

    using Kind = Series::Kind;
    const std::vector<What> editorFigures = {What::start,       What::idleTitle,    What::idleEditor,
                                             What::serverTitle, What::serverEditor, What::keyToScreen,
                                             What::blink,       What::memory};
    const std::vector<What> dosboxFigures = {What::start, What::idleEditor, What::serverEditor,
                                             What::keyToScreen, What::memory};
    // In the table's order; a deque keeps references to its elements.
    std::deque<Series> table;
    Series& windowed =
        table.emplace_back(Series{Kind::editor, "1280 x 960 window", "", editorFigures, {}, "", {}});
    Series& dosDefault =
        table.emplace_back(Series{Kind::dosbox, "default cycles", "", dosboxFigures, {}, "", {}});
    Series& dosMax = table.emplace_back(Series{Kind::dosbox, "cycles=max", "", dosboxFigures, {}, "", {}});
    Series& windowedFloor =
        table.emplace_back(Series{Kind::floor, "window", "", {What::keyToScreen}, {}, "", {}});
    Series& full =
        table.emplace_back(Series{Kind::editor, "3840 x 2160 full screen", "", editorFigures, {}, "", {}});
    Series& fullFloor =
        table.emplace_back(Series{Kind::floor, "full screen", "", {What::keyToScreen}, {}, "", {}});
    dosDefault.notMeasured = dosMax.notMeasured = options.noDos;

    std::string whyNot;
    if (auto desktop = Desktop::start(1920, 1080, options.work, whyNot)) {
        for (int run = 0; run < options.runs; ++run) {
            measureEditor(*desktop, options, false, windowed);
            if (options.noDos.empty()) {
                measureDosbox(*desktop, options, "default", dosDefault);
                measureDosbox(*desktop, options, "max", dosMax);
            }
        }
        measureFloor(*desktop, windowed.keyRegion, options.runs * options.keys, windowedFloor);
    } else {
        windowed.notMeasured = windowedFloor.notMeasured = whyNot;
        if (options.noDos.empty()) dosDefault.notMeasured = dosMax.notMeasured = whyNot;
    }

    if (auto desktop = Desktop::start(3840, 2160, options.work, whyNot)) {
        if (desktop->managed()) {
            for (int run = 0; run < options.runs; ++run)
                measureEditor(*desktop, options, true, full);
            measureFloor(*desktop, full.keyRegion, options.runs * options.keys, fullFloor);
        } else {
            full.notMeasured = fullFloor.notMeasured = "full screen needs a window manager (openbox)";
        }
    } else {
        full.notMeasured = fullFloor.notMeasured = whyNot;
    }
    print(table);
    return 0;
}
