#pragma once

// What the window benchmarks share: an Xvfb desktop (with openbox where it
// is installed) whose screen is read back through MIT-SHM and typed into
// through XTest, and a program under measurement on it.

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/window/x_server.h"

namespace glow::bench {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// After a picture appears, the program may still be finishing its start.
constexpr auto kSettle = 500ms;

// A stretch of the screen, in root window coordinates.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// 0xRRGGBB a pixel, row by row.
using Picture = std::vector<std::uint32_t>;

// The wall clock, which the editor's blink follows: it blinks when the
// count of half seconds changes.
constexpr std::int64_t kHalfSecond = 500'000'000;
std::int64_t realNanoseconds();
inline std::int64_t halfSecondCount() { return realNanoseconds() / kHalfSecond; }
inline std::int64_t msIntoHalfSecond() { return realNanoseconds() % kHalfSecond / 1'000'000; }

double millisecondsBetween(Clock::time_point from, Clock::time_point to);

// Whether the picture holds more than one colour.
bool showsSomething(const Picture& picture);

// Reads stretches of the screen as the X server holds it, through shared memory.
class ScreenReader {
public:
    explicit ScreenReader(Display* display) : display_(display) {}
    ~ScreenReader() { release(); }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Throws when the area cannot be read.
    void read(const Area& area);
    Picture picture() const;
    bool shows(const Picture& pixels) const;
    // How many pixels of the area last read differ from `pixels`.
    std::size_t differingPixels(const Picture& pixels) const;

private:
    const char* row(int y) const;
    std::size_t rowBytes() const;
    void prepare(int width, int height);
    void release();

    Display* display_;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
    bool attached_ = false;
};

// Xvfb with a window manager (openbox, where it is installed).
class Desktop {
public:
    // nullptr, with the reason, when the X server does not come up or lacks
    // what the measurements need. openbox's home goes under `work`.
    static std::unique_ptr<Desktop> start(int width, int height, const std::string& work,
                                          std::string& whyNot);

    Display* display() const { return server_->display(); }
    const test::XvfbServer& server() const { return *server_; }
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
    std::optional<Area> areaOf(Window window) const;

    // The shown window that process `pid` named as its own (_NET_WM_PID), 0 when none.
    Window windowOf(pid_t pid) const { return windowOf(pid, XDefaultRootWindow(display())); }

    // Gives the window the keyboard, as clicking on it would. Throws when
    // it never gets it.
    void activate(Window window);

    void press(KeySym key) { send(key, true); }
    void release(KeySym key) { send(key, false); }
    // Waits until the X server has taken every request sent so far.
    void sync() const { XSync(display(), False); }

private:
    Desktop(int width, int height) : width_(width), height_(height) {}

    void send(KeySym key, bool down);
    std::optional<long> processOf(Window window) const;
    Window windowOf(pid_t pid, Window parent) const;
    bool hasFocus(Window window) const;

    int width_;
    int height_;
    std::unique_ptr<test::XvfbServer> server_;
    std::unique_ptr<ScreenReader> reader_;
    std::unique_ptr<test::ChildProcess> windowManager_;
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

// A program under measurement, on the desktop's X server unless
// `environment` (applied last; an empty value removes a variable) sends it
// elsewhere. Ended with SIGTERM when this goes out of scope.
class Subject {
public:
    Subject(Desktop& desktop, const std::vector<std::string>& argv,
            const std::map<std::string, std::string>& environment, std::string log);
    ~Subject();
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    pid_t pid() const { return process_->pid(); }
    Window window() const { return window_; }
    const Area& area() const { return area_; }

    // Waits until the program's window shows a picture that `isPicture`
    // accepts: the milliseconds from the launch.
    double awaitPicture(const std::function<bool(const Picture&)>& isPicture);

    // Waits until the window covers the whole screen and shows a picture
    // that `isPicture` accepts; throws after `timeout`.
    void awaitFullScreen(const std::function<bool(const Picture&)>& isPicture, Clock::duration timeout = 10s);

    // Waits until `area` of the screen differs from `before` in at least
    // `share` of its pixels: a new screen rather than a blink. Throws after
    // `timeout`, saying that `what` did not show.
    void awaitNewScreen(const Area& area, const Picture& before, double share, Clock::duration timeout,
                        const std::string& what);

    // Throws when the program has ended, saying `when` and its last words.
    void checkRunning(const char* when);

    // The share of a core used by the program and by `server` (the X
    // server or compositor that shows its pictures) while the screen idles
    // for `seconds`.
    std::pair<double, double> idleCpu(int seconds, pid_t server);

    double peakMemory() const;

private:
    Desktop& desktop_;
    std::string log_;
    std::unique_ptr<test::ChildProcess> process_;
    Clock::time_point launched_;
    Window window_ = 0;
    Area area_;
};

}  // namespace glow::bench
