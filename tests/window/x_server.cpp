/*
 * Runs X servers, compositors and window managers as child processes for window tests, and looks
 * at and drives the windows on them through Xlib. ChildProcess carries out fork, exec and reaping;
 * the start functions build on it, wait until the program shows that it is ready, and hand back an
 * owner whose destruction ends the program. An XvfbServer comes first, since weston and openbox
 * are started on its display and must end before it does. The window functions take that display
 * connection, and waiting is done by polling against a steady clock deadline. Xlib errors go to
 * one handler for the whole process, whose counter takeFrame reads to tell whether its own request
 * failed.
 */
#include "tests/window/x_server.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace glow::test {
namespace {

using Clock = std::chrono::steady_clock;

// Xlib's own handler ends the process on any error; a window that went away
// between two requests is no reason to.
int errorsSeen = 0;
// Returning lets Xlib carry on, so the failed call gives its caller a zero or null result. The
// count is the only trace of errors from requests that have no reply.
int noteError(Display*, XErrorEvent*) {
    ++errorsSeen;
    return 0;
}

// Builds the full "NAME=value" list for a child: inherited entries whose name is not in `changes`,
// then the changed ones. A name with an empty value is dropped by the first loop and not added
// back by the second, which is how {"DISPLAY", ""} removes DISPLAY.
std::vector<std::string> changedEnvironment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (changes.find(name) == changes.end()) entries.push_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty()) entries.push_back(name + "=" + value);
    }
    return entries;
}

std::string utf8Property(Display* display, Window window, const char* name) {
    const Atom property = XInternAtom(display, name, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is counted in units of 32 bits, so at most 4096 bytes are read and a longer value
    // is cut. A property that does not exist leaves `data` null.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success ||
        data == nullptr) {
        return "";
    }
    // `count` is a number of items, which equals bytes only at format 8. Any other format is not
    // text and gives an empty string.
    std::string value(reinterpret_cast<char*>(data), format == 8 ? count : 0);
    XFree(data);
    return value;
}

bool hasProperty(Display* display, Window window, const char* name) {
    const Atom property = XInternAtom(display, name, False);
    int count = 0;
    Atom* properties = XListProperties(display, window, &count);
    // A window without properties gives a null list and a count of 0, so the search runs over an
    // empty range and finds nothing.
    const bool found = std::find(properties, properties + count, property) != properties + count;
    if (properties != nullptr) XFree(properties);
    return found;
}

bool isShown(Display* display, Window window) {
    XWindowAttributes attributes{};
    // IsViewable asks more than being mapped: every ancestor must be mapped too, so a window
    // inside a hidden frame does not count as shown.
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment,
                           const std::string& outputFile, int keepOpen) {
    // Everything the child needs is made before fork: after it, in a process
    // with threads, only async-signal-safe calls are allowed.
    std::vector<char*> arguments;
    // The pointers refer to strings owned by `argv` and, further down, by `entries`; both outlive
    // the exec. Each array needs one more slot for the null pointer that ends it.
    arguments.reserve(argv.size() + 1);
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    const std::vector<std::string> entries = changedEnvironment(environment);
    std::vector<char*> environmentPointers;
    environmentPointers.reserve(entries.size() + 1);
    for (const std::string& entry : entries)
        environmentPointers.push_back(const_cast<char*>(entry.c_str()));
    environmentPointers.push_back(nullptr);
    // Close-on-exec keeps these descriptors out of any other program started meanwhile. The copies
    // that dup2 makes on 0, 1 and 2 do not inherit the flag, so they stay open in the new program.
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = outputFile.empty()
                           ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                           : open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (input < 0 || output < 0) throw std::runtime_error("cannot open the child's input or output");

    pid_ = fork();
    if (pid_ == 0) {
        dup2(input, 0);
        dup2(output, 1);
        dup2(output, 2);
        // Clears close-on-exec in the child only; the parent's descriptor keeps the flag.
        if (keepOpen >= 0) fcntl(keepOpen, F_SETFD, 0);
        // The program is looked up on the PATH of this process, not on one given in `environment`.
        // This returns only on failure.
        execvpe(arguments[0], arguments.data(), environmentPointers.data());
        // A program that cannot be executed therefore shows up as exit status 127 from
        // waitForExit, not as an exception. _exit skips the exit handlers and the buffered output
        // copied from the parent, which would otherwise run or be written twice.
        _exit(127);
    }
    close(input);
    close(output);
    if (pid_ < 0)
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(errno));
}

ChildProcess::~ChildProcess() {
    // Once the status is known the child has been reaped and its pid may belong to another
    // process. A pid of -1 would make kill address every process it may signal.
    if (status_ || pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait is short; without it the child would stay
    // behind as a zombie.
    waitpid(pid_, nullptr, 0);
}

std::optional<int> ChildProcess::waitForExit(Milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The status is kept because a child can be reaped only once; later calls return it at once.
    // The deadline is checked after the poll, so a timeout of 0 still looks once, which
    // startOpenbox uses as a plain "has it ended" test.
    while (!status_) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // For example, a child killed by SIGKILL (9) gives 137, while one that calls exit(3)
            // gives 3.
            status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
            break;
        }
        // Typically there is no such child to wait for any more, so polling on would never
        // succeed. The server destructors catch this.
        if (done < 0 && errno != EINTR) throw std::runtime_error("lost the child process");
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
    return status_;
}

void ChildProcess::signal(int signalNumber) const {
    if (!status_) kill(pid_, signalNumber);
}

std::optional<int> runToEnd(const std::vector<std::string>& argv, Milliseconds timeout,
                            const std::map<std::string, std::string>& environment,
                            const std::string& outputFile) {
    ChildProcess child(argv, environment, outputFile);
    // The result is made before `child` is destroyed; on a timeout it is that destructor which
    // kills the program.
    return child.waitForExit(timeout);
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // With "/usr/bin:/bin" (13 characters) the first round takes 0 to 8 and the next starts at 9.
    // There find sees no more colons, so `end` becomes 13 and `start` 14, which ends the loop.
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::unique_ptr<XvfbServer> XvfbServer::start(std::string& whyNot, int width, int height) {
    if (!onPath("Xvfb")) {
        whyNot = "Xvfb is not installed (Debian package xvfb)";
        return nullptr;
    }
    int ready[2];
    // Both ends are close-on-exec, so Xvfb inherits just the write end, passed as `keepOpen`. Its
    // number stays the same across fork, so it can be named on the command line.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        whyNot = "no pipe for Xvfb";
        return nullptr;
    }
    std::unique_ptr<XvfbServer> server(new XvfbServer);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    try {
        server->server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                                     "-nolisten", "tcp", "-noreset"},
            std::map<std::string, std::string>{}, "", ready[1]);
    } catch (const std::exception& error) {
        close(ready[0]);
        close(ready[1]);
        whyNot = error.what();
        return nullptr;
    }
    // The parent must drop its write end: only then does read report end of file when Xvfb exits
    // early, instead of the loop waiting out the whole deadline.
    close(ready[1]);

    // Xvfb writes its display number once it takes connections.
    std::string number;
    const auto deadline = Clock::now() + 20s;
    // The number may arrive in pieces, so only the newline marks it as complete. "1" alone could
    // be the start of "12".
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd wait{ready[0], POLLIN, 0};
        // The short poll lets the loop look at the deadline again; a timeout and an interrupted
        // call both just go round once more.
        if (poll(&wait, 1, 100) <= 0) continue;
        char buffer[16];
        const ssize_t count = read(ready[0], buffer, sizeof buffer);
        if (count <= 0) break;
        number.append(buffer, static_cast<std::size_t>(count));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        whyNot = "Xvfb did not start within 20 s";
        return nullptr;
    }
    // Output of "7\n" becomes the display name ":7".
    server->name_ = ":" + number.substr(0, number.find('\n'));
    // Set before the connection is opened, so that no request on it can meet Xlib's default
    // handler.
    tolerateXErrors();
    server->display_ = XOpenDisplay(server->name_.c_str());
    if (server->display_ == nullptr) {
        whyNot = "cannot connect to Xvfb on " + server->name_;
        return nullptr;
    }
    return server;
}

XvfbServer::~XvfbServer() {
    // The connection must be closed while the server still runs: Xlib treats a lost connection as
    // fatal and ends the process, whatever the error handler does.
    if (display_ != nullptr) XCloseDisplay(display_);
    if (server_) {
        // SIGTERM gives Xvfb the chance to remove its lock and socket files. If it is still
        // running after the wait, the ChildProcess destructor kills it.
        server_->signal(SIGTERM);
        try {
            server_->waitForExit(5s);
        } catch (const std::runtime_error&) {
            // Gone already: nothing left to end.
        }
    }
}

namespace {
// A fixed name is enough because the socket lives in the runtime folder given to each server. Two
// servers must not share that folder.
constexpr const char* kWestonSocket = "glow-test";
}

std::unique_ptr<WestonServer> WestonServer::start(const XvfbServer& x, const std::string& runtimeFolder,
                                                  std::string& whyNot, int scale) {
    if (!onPath("weston")) {
        whyNot = "weston is not installed (Debian package weston)";
        return nullptr;
    }
    std::unique_ptr<WestonServer> server(new WestonServer);
    server->runtimeFolder_ = runtimeFolder;
    std::filesystem::create_directories(runtimeFolder);
    // Replaces the permissions with 0700, as the XDG rules demand of a runtime folder: it must be
    // open to its owner alone.
    std::filesystem::permissions(runtimeFolder, std::filesystem::perms::owner_all);
    try {
        server->server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"weston", "--backend=x11-backend.so", "--use-pixman",
                                     std::string("--socket=") + kWestonSocket, "--width=1280",
                                     "--height=1024", "--scale=" + std::to_string(scale), "--idle-time=0"},
            std::map<std::string, std::string>{
                {"DISPLAY", x.name()}, {"XDG_RUNTIME_DIR", runtimeFolder}, {"WAYLAND_DISPLAY", ""}},
            runtimeFolder + "/weston-output.txt");
    } catch (const std::exception& error) {
        whyNot = error.what();
        return nullptr;
    }
    server->window_ = waitForWindow(x.display(), "Weston", 120s);
    const std::filesystem::path socket = std::filesystem::path(runtimeFolder) / kWestonSocket;
    const auto deadline = Clock::now() + 20s;
    // The window is there for the test to look at, the socket for clients to connect to; start
    // succeeds only when both exist.
    while (!std::filesystem::exists(socket) && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    if (server->window_ == 0 || !std::filesystem::exists(socket)) {
        whyNot = "weston did not come up within 20 s";
        return nullptr;
    }
    return server;
}

WestonServer::~WestonServer() {
    if (!server_) return;
    server_->signal(SIGTERM);
    try {
        server_->waitForExit(10s);
    } catch (const std::runtime_error&) {
        // Gone already: nothing left to end.
    }
}

std::map<std::string, std::string> WestonServer::environment() const {
    // The empty DISPLAY takes effect when the map is given to ChildProcess, which then removes the
    // variable, so a client cannot fall back to X. The socket is a bare name that clients resolve
    // against XDG_RUNTIME_DIR.
    return {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", kWestonSocket}, {"XDG_RUNTIME_DIR", runtimeFolder_}};
}

// Changes the environment of this process, so it has to run before SDL starts its video part.
// Children started later inherit the change as well.
void openWindowsOn(const XvfbServer& x) {
    setenv("DISPLAY", x.name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
}

std::unique_ptr<ChildProcess> startOpenbox(const XvfbServer& x, const std::string& folder,
                                           Milliseconds timeout) {
    if (!onPath("openbox")) return nullptr;
    std::filesystem::create_directories(folder);
    // Its logs and session files stay in the folder.
    auto windowManager = std::make_unique<ChildProcess>(
        std::vector<std::string>{"openbox"},
        std::map<std::string, std::string>{
            {"DISPLAY", x.name()}, {"HOME", folder}, {"XDG_CACHE_HOME", ""}, {"XDG_CONFIG_HOME", ""}},
        folder + "/openbox-output.txt");
    // openbox takes the screen (and says so in _NET_SUPPORTING_WM_CHECK)
    // before it is done starting, and a window mapped in between is never
    // shown. It is ready once it manages a window of the test's own: one
    // that asks again while it is not managed.
    Display* display = x.display();
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    const auto deadline = Clock::now() + timeout;
    auto askedAt = Clock::time_point{};
    bool managed = false;
    // waitForExit(0ms) does not block, and any exit status, 0 included, ends the loop: an openbox
    // that died will not manage anything.
    while (!managed && Clock::now() < deadline && !windowManager->waitForExit(0ms)) {
        // `askedAt` starts at the clock's epoch, so the first request goes out as soon as the
        // property is seen; later ones are at least 100 ms apart.
        if (hasProperty(display, root, "_NET_SUPPORTING_WM_CHECK") && Clock::now() - askedAt >= 100ms) {
            XMapWindow(display, probe);
            askedAt = Clock::now();
        }
        // WM_STATE is put on a client window by the window manager, so it proves that the probe is
        // managed, where being viewable alone would not. These round trips also send out the
        // buffered map request.
        managed = hasProperty(display, probe, "WM_STATE") && isShown(display, probe);
        if (!managed) std::this_thread::sleep_for(10ms);
    }
    // The probe goes on success and failure alike, and the sync makes sure the server has handled
    // that before a test looks at its windows.
    XDestroyWindow(display, probe);
    XSync(display, False);
    if (!managed) return nullptr;
    return windowManager;
}

void tolerateXErrors() { XSetErrorHandler(noteError); }

namespace {

// The window under `parent` (a window manager's frames included) whose
// title starts with `titleStart`.
Window findWindowUnder(Display* display, Window parent, const std::string& titleStart, int depth) {
    Window root = 0;
    Window itsParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that vanished during the search counts as having no children, not as an error.
    if (!XQueryTree(display, parent, &root, &itsParent, &children, &count)) return 0;
    Window found = 0;
    // Looks at all direct children before going deeper, so a match at this level wins over one
    // nested in a sibling. X lists siblings from the bottom of the stack up, so the lowest match
    // is taken.
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        // rfind from position 0 can match only at the very start, which makes it a prefix test. An
        // empty `titleStart` matches every window.
        if (windowTitle(display, children[i]).rfind(titleStart, 0) == 0) found = children[i];
    }
    for (unsigned int i = 0; i < count && found == 0 && depth > 1; ++i)
        found = findWindowUnder(display, children[i], titleStart, depth - 1);
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

Window findWindow(Display* display, const std::string& titleStart) {
    // Depth 3 covers the children, grandchildren and great-grandchildren of the root, enough to
    // reach a client inside a window manager's frame.
    return findWindowUnder(display, DefaultRootWindow(display), titleStart, 3);
}

Window waitForWindow(Display* display, const std::string& titleStart, Milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Searches afresh each round, since a program may replace its window while starting. A
        // match that is not yet shown keeps the wait going.
        const Window window = findWindow(display, titleStart);
        if (window != 0 && isShown(display, window)) return window;
        if (Clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(20ms);
    }
}

// Prefers the UTF-8 title of the newer desktop convention and falls back to the older WM_NAME;
// empty when neither can be read.
std::string windowTitle(Display* display, Window window) {
    std::string title = utf8Property(display, window, "_NET_WM_NAME");
    if (title.empty()) title = utf8Property(display, window, "WM_NAME");
    return title;
}

// Reads the window's current content from the server and converts it to 0xRRGGBB. Gives nullopt
// when the window is not shown or the server refuses the request, for instance because the window
// went away or reaches beyond the screen.
std::optional<WindowFrame> takeFrame(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!isShown(display, window) || !XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    const int errorsBefore = errorsSeen;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // Makes the server answer everything sent so far, so an error from these requests has been
    // counted before the comparison.
    XSync(display, False);
    if (image == nullptr || errorsSeen != errorsBefore) {
        if (image != nullptr) XDestroyImage(image);
        return std::nullopt;
    }
    WindowFrame picture{attributes.width, attributes.height, {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    // Scales one colour channel to 0..255 whatever its width. With mask 0xF800 the shift is 11 and
    // the maximum 31, so a value of 16 gives 16 * 255 / 31 = 131; an 8-bit channel comes out
    // unchanged. A mask of 0 must return early, as the shift loop would find no set bit to stop
    // at.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (mask == 0) return 0u;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / (mask >> shift));
    };
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // XGetPixel takes care of the image's byte order and row padding, so the result is
            // packed without gaps, as WindowFrame::at expects.
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                           static_cast<std::size_t>(x)] = channel(pixel, image->red_mask) << 16 |
                                                          channel(pixel, image->green_mask) << 8 |
                                                          channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return picture;
}

void askToClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    // It is only a request: the program may take its time or refuse, so a caller has to wait for
    // the effect itself.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

// Both sizes must be above 0. The sync covers the server's handling only; a window manager may
// still adjust the size, and the program redraws in its own time.
void resizeWindow(Display* display, Window window, int width, int height) {
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

void focusWindow(Display* display, Window window) {
    // X refuses focus for a window that is not viewable, so wait until it is shown. If it later
    // disappears, focus falls back to whatever is under the pointer.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

bool setKeyRepeat(Display* display, Milliseconds delay, Milliseconds interval) {
    // Applies to the server's core keyboard, and so to every client on that display. Both times
    // are in milliseconds; the result is false when the server lacks the XKB extension.
    const bool set = XkbSetAutoRepeatRate(display, XkbUseCoreKbd, static_cast<unsigned>(delay.count()),
                                          static_cast<unsigned>(interval.count()));
    XSync(display, False);
    return set;
}

}  // namespace glow::test
