#pragma once

// What window tests and measurements need of X: an Xvfb server of their
// own, child processes with bounded waits, and a look at windows (find one
// by its title, take its picture, resize it, ask it to close).

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glow::test {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;

// A program run by the test. The destructor kills it if it still runs.
class ChildProcess {
public:
    // Starts `argv` with the environment of this process changed by
    // `environment` (an empty value removes the variable); standard input
    // from /dev/null, standard output and error into `outputFile` (or
    // /dev/null). `keepOpen` stays open in the child under the same number.
    // Throws std::runtime_error when it cannot start.
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                 const std::string& outputFile = "", int keepOpen = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status (128 + N for a death by signal N), or nullopt when it
    // still runs after `timeout`.
    std::optional<int> waitForExit(Milliseconds timeout);
    void signal(int signalNumber) const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a program to its end: its exit status, or nullopt when it ran past
// `timeout` (it is killed then).
std::optional<int> runToEnd(const std::vector<std::string>& argv, Milliseconds timeout,
                            const std::map<std::string, std::string>& environment = {},
                            const std::string& outputFile = "");

// Whether `program` is found on PATH.
bool onPath(const std::string& program);

// Xvfb on a display number it picks itself, with one screen of the given
// size at 24 bits.
class XvfbServer {
public:
    // nullptr, with the reason, when Xvfb is missing or does not come up.
    static std::unique_ptr<XvfbServer> start(std::string& whyNot, int width = 1600, int height = 1200);
    ~XvfbServer();

    const std::string& name() const { return name_; }  // ":N"
    Display* display() const { return display_; }      // the test's own connection
    pid_t pid() const { return server_->pid(); }

private:
    XvfbServer() = default;
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
    Display* display_ = nullptr;
};

// weston on an X server (its X11 backend, drawing with pixman), with a
// runtime folder of its own: Wayland clients reach it with `environment()`.
class WestonServer {
public:
    // nullptr, with the reason, when weston is missing or does not come up.
    // `scale`: window units of that many pixels a side, as on a HiDPI desktop.
    static std::unique_ptr<WestonServer> start(const XvfbServer& x, const std::string& runtimeFolder,
                                               std::string& whyNot, int scale = 1);
    ~WestonServer();

    Window window() const { return window_; }  // its output, on the X server
    pid_t pid() const { return server_->pid(); }
    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for its clients, DISPLAY removed.
    std::map<std::string, std::string> environment() const;

private:
    WestonServer() = default;
    std::unique_ptr<ChildProcess> server_;
    std::string runtimeFolder_;
    Window window_ = 0;
};

// SDL in this process opens its windows on `x`, whatever display the
// environment named.
void openWindowsOn(const XvfbServer& x);

// openbox on `x`, once it manages windows, with `folder` (made if missing)
// as its home, where its output goes to openbox-output.txt; nullptr when it
// is not installed or does not come up within `timeout` (long: the first
// window it frames loads its fonts, many seconds on a cold font cache).
std::unique_ptr<ChildProcess> startOpenbox(const XvfbServer& x, const std::string& folder,
                                           Milliseconds timeout = 120s);

// A picture of a window: 0xRRGGBB a pixel, row by row.
struct WindowFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Makes Xlib errors (a window that went away between two requests) count
// as failed requests instead of ending the process.
void tolerateXErrors();

// The top-level window whose title starts with `titleStart`, 0 when none.
Window findWindow(Display* display, const std::string& titleStart);
// Waits for such a window to be shown; 0 when none is by `timeout`.
Window waitForWindow(Display* display, const std::string& titleStart, Milliseconds timeout);
std::string windowTitle(Display* display, Window window);
std::optional<WindowFrame> takeFrame(Display* display, Window window);
// Asks the window to close, as a window manager's close button does.
void askToClose(Display* display, Window window);
void resizeWindow(Display* display, Window window, int width, int height);
void focusWindow(Display* display, Window window);
// Makes a held key repeat after `delay`, every `interval`.
bool setKeyRepeat(Display* display, Milliseconds delay, Milliseconds interval);

}  // namespace glow::test
