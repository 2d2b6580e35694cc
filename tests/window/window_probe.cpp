// glow_window_probe: runs the whole program on the window host in an X
// server (DISPLAY) and measures it from a second thread that types through
// XTest. Prints one figure a line: NAME<TAB>VALUE<TAB>UNIT.
//
//   glow_window_probe MODE [--presentation=automatic|framebuffer|renderer]
//                          [--gamepad] [--seconds=N] [--keys=N]
//                          [--launched-at-us=N] [--label=TEXT]
//
// TEXT follows each figure's name.
//
// MODE idle-title / idle-editor: CPU used over N seconds on that screen and
// how long after each half-second boundary its blink was presented;
// latency: key press to the present that shows it, over N keys;
// startup: launch (CLOCK_REALTIME microseconds, from the caller) to the
// first present; scaling: the framebuffer's CPU scaling of a whole picture
// at two sizes (no display needed). The modes with a display also give the
// peak resident memory.

#include <SDL.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/run.h"
#include "platform/hosts/window/picture_scaling.h"
#include "platform/hosts/window/window_host.h"
#include "tests/window/x_server.h"

namespace {

using namespace glow;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Holds what parse reads from the command line, and the defaults for what it leaves out. Measurer
// keeps a reference to it, so it has to outlive the measuring thread. A launchedAtMicroseconds of
// 0 means that no launch time was given.
struct Settings {
    std::string mode;
    WindowHostOptions host;
    bool gamepad = false;
    int seconds = 10;
    int keys = 1000;
    long long launchedAtMicroseconds = 0;
    std::string label;
};

// One present on two clocks: `at` is steady, for durations and intervals inside this process, and
// realMicroseconds can be compared with the caller's launch time and with half-second boundaries.
struct Present {
    std::uint64_t keysTaken;
    Clock::time_point at;
    long long realMicroseconds;
};

long long realMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// User plus system time of all the process's threads, so the measuring thread's own work counts
// too.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The presents the host reports, for the measuring thread.
class Presents {
public:
    // Runs wherever the host calls onPresent, while the measuring thread may be waiting, hence the
    // lock. The real time is read here, after the lock is taken, and not by the host, so it falls
    // slightly later than finishedAt.
    void add(const PresentReport& report) {
        std::lock_guard lock(mutex_);
        presents_.push_back({report.keysTaken, report.finishedAt, realMicroseconds()});
        presentation_ = report.presentation;
        changed_.notify_all();
    }
    // The first present after `keysTaken` keys were taken, waiting at most `timeout`.
    std::optional<Present> waitFor(std::uint64_t keysTaken, test::Milliseconds timeout) {
        std::unique_lock lock(mutex_);
        std::optional<Present> found;
        // The condition is tested before the first sleep, so a present that is already recorded
        // counts. The scan starts at the oldest and accepts a higher count, since one present may
        // show several keys at once. On a timeout `found` stays empty.
        changed_.wait_for(lock, timeout, [&] {
            for (const Present& present : presents_) {
                if (present.keysTaken >= keysTaken) {
                    found = present;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Half-open, `from` included and `to` not. Returns copies, so the caller can work on them
    // without the lock.
    std::vector<Present> between(Clock::time_point from, Clock::time_point to) {
        std::lock_guard lock(mutex_);
        std::vector<Present> chosen;
        for (const Present& present : presents_) {
            if (present.at >= from && present.at < to) chosen.push_back(present);
        }
        return chosen;
    }
    Presentation presentation() {
        std::lock_guard lock(mutex_);
        return presentation_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Present> presents_;
    Presentation presentation_ = Presentation::automatic;
};

// Picks the value at the nearest rank and does not interpolate: for 1000 values and 0.99 the index
// is 0.99 x 999 + 0.5 = 989.51, cut to 989. An empty list has to leave first, because size() - 1
// would wrap round.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Runs on the second thread and drives the program from outside, by faked keys, and learns the
// effect only through Presents. Its figures and its failure are kept until the run is over and
// main prints them.
class Measurer {
public:
    Measurer(const Settings& settings, Presents& presents) : settings_(settings), presents_(presents) {}

    void operator()() {
        // Every failure in measure returns here, so the signal goes out in either case and
        // runProgram on the main thread gets to end.
        measure();
        // Ends the run the way a user's kill would.
        kill(getpid(), SIGTERM);
    }
    // Call it only after the thread is joined: lines_ and failure_ have no lock. Figures taken
    // before a failure are still printed.
    void print() const {
        for (const std::string& line : lines_)
            std::printf("%s\n", line.c_str());
        if (!failure_.empty()) std::fprintf(stderr, "glow_window_probe: %s\n", failure_.c_str());
    }
    bool failed() const { return !failure_.empty(); }

private:
    // The label is glued to the name without a space, so the caller's text must bring its own.
    // Values keep four significant digits: 0.123456 becomes 0.1235.
    void figure(const std::string& name, double value, const char* unit) {
        char text[64];
        std::snprintf(text, sizeof text, "%.4g", value);
        lines_.push_back(name + settings_.label + "\t" + text + "\t" + unit);
    }

    void measure() {
        // A count of 0 accepts whatever present comes first, as no key needs to have been taken.
        const auto first = presents_.waitFor(0, 20s);
        if (!first) return fail("no present within 20 s");
        if (settings_.launchedAtMicroseconds > 0) {
            figure("start to first present",
                   double(first->realMicroseconds - settings_.launchedAtMicroseconds) / 1000, "ms");
        }
        if (settings_.mode == "startup") return;

        // A connection of this thread's own, for finding the window and faking keys.
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) return fail("cannot connect to the X server");
        const Window window = test::waitForWindow(display_, "Velmaronque Glowmarquint 2.0", 20s);
        if (window == 0) return fail("no window");
        // XTest keys go to whichever window has the focus, so this must come before the first key.
        test::focusWindow(display_, window);

        // Enter is the first key of the run and leaves the title; measureLatency counts on it
        // having been number 1.
        if (settings_.mode == "idle-editor" || settings_.mode == "latency") {
            if (!typeAndWait(XK_Return, 1)) return fail("the title did not take Enter");
        }
        if (settings_.mode == "latency") return measureLatency();
        measureIdle();
    }

    // `keysTaken` is the total since the start, this key included. The key is released after a
    // timeout too, so it never stays down in the X server. Each XFlush is needed because Xlib
    // would otherwise hold the request in its buffer.
    bool typeAndWait(KeySym key, std::uint64_t keysTaken) {
        const KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XFlush(display_);
        const auto shown = presents_.waitFor(keysTaken, 5s);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
        return shown.has_value();
    }

    void measureIdle() {
        std::this_thread::sleep_for(1s);  // past start-up and the screen's first blinks
        const auto from = Clock::now();
        const double cpuBefore = cpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(settings_.seconds));
        const double cpuUsed = cpuSeconds() - cpuBefore;
        const auto to = Clock::now();
        const double wall = std::chrono::duration<double>(to - from).count();
        // Relative to one core, so several busy threads could pass 100: 0.05 s of CPU over 10 s
        // gives 0.5.
        figure("idle CPU", 100 * cpuUsed / wall, "% of a core");

        std::vector<double> lateness;
        // The remainder is the time since the last half-second boundary: a present at 12.503 s
        // gives 3 ms. One just before a boundary reads as almost 500 ms, not as a negative number.
        // Every present in the interval is counted, whatever caused it.
        for (const Present& present : presents_.between(from, to))
            lateness.push_back(double(present.realMicroseconds % 500'000) / 1000);
        figure("blinks", double(lateness.size()) / wall, "per second");
        figure("blink present, median", percentile(lateness, 0.5), "ms after the half second");
        figure("blink present, max", percentile(lateness, 1.0), "ms after the half second");
    }

    void measureLatency() {
        std::vector<double> latencies;
        const KeySym keys[] = {XK_r, XK_l};  // the cell's glyph goes up and down again
        for (int i = 0; i < settings_.keys; ++i) {
            const KeyCode code = XKeysymToKeycode(display_, keys[i % 2]);
            // Enter was key 1, so the press with i = 0 waits for 2. This holds only while each
            // press is taken as exactly one key; an extra one would let later waits accept an
            // older present.
            const std::uint64_t keysTaken = 2 + static_cast<std::uint64_t>(i);
            const auto pressed = Clock::now();
            XTestFakeKeyEvent(display_, code, True, CurrentTime);
            XFlush(display_);
            const auto shown = presents_.waitFor(keysTaken, 5s);
            XTestFakeKeyEvent(display_, code, False, CurrentTime);
            XFlush(display_);
            if (!shown) return fail("key " + std::to_string(i) + " was never presented");
            // Uses the time the host finished the present, so this thread's waking and its search
            // through the presents do not add to the latency.
            latencies.push_back(std::chrono::duration<double, std::milli>(shown->at - pressed).count());
        }
        figure("key to present, median", percentile(latencies, 0.5), "ms");
        figure("key to present, 99th percentile", percentile(latencies, 0.99), "ms");
    }

    // Returns nothing so that void methods can leave with `return fail(...)`. An empty failure_
    // means success, so `why` must not be empty.
    void fail(const std::string& why) { failure_ = why; }

    // Both belong to main, which joins the thread before they go.
    const Settings& settings_;
    Presents& presents_;
    Display* display_ = nullptr;
    std::vector<std::string> lines_;
    std::string failure_;
};

// The time to scale a whole screen of text into a picture of each size.
void measureScaling(const std::string& label) {
    glow::Screen screen;
    screen.enterGraphicsMode();
    for (int row = 0; row < 24; ++row) {
        screen.setTextColour(32 + row);
        screen.printLine(std::string(40, static_cast<char>('A' + row)));
    }
    ColourTable colours{};
    // A grey ramp: entry 200 becomes 0xc8c8c8.
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<Colour32>(i * 0x010101u);
    for (PixelSize size : {PixelSize{1280, 960}, PixelSize{2880, 2160}}) {
        // The scaler and the buffer are set up before the clock starts, so only the draws, with
        // their screen.pixels() calls, are timed.
        PictureScaler scaler;
        scaler.resize(size.width, size.height);
        std::vector<Colour32> picture(static_cast<std::size_t>(size.width) *
                                      static_cast<std::size_t>(size.height));
        constexpr int kRounds = 20;
        const auto start = Clock::now();
        for (int round = 0; round < kRounds; ++round)
            scaler.draw(screen.pixels(), colours, {0, 0, size.width, size.height}, picture.data(),
                        size.width);
        const double each = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRounds;
        std::printf("whole picture scaled on the CPU, %d x %d%s\t%.3g\tms\n", size.width, size.height,
                    label.c_str(), each);
    }
}

bool parse(int argc, char** argv, Settings& settings) {
    if (argc < 2) return false;
    settings.mode = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        // Matches only at the start and with the equals sign: "--seconds=30" gives "30", while a
        // bare "--seconds" gives nothing and ends in the usage text. "--label=" is a match with an
        // empty value.
        auto value = [&](const char* name) -> std::optional<std::string> {
            const std::string prefix = std::string(name) + "=";
            if (argument.rfind(prefix, 0) != 0) return std::nullopt;
            return argument.substr(prefix.size());
        };
        if (argument == "--gamepad") {
            settings.gamepad = true;
        } else if (auto presentation = value("--presentation")) {
            if (*presentation == "framebuffer")
                settings.host.presentation = Presentation::framebuffer;
            else if (*presentation == "renderer")
                settings.host.presentation = Presentation::renderer;
            else if (*presentation != "automatic")
                return false;
        } else if (auto seconds = value("--seconds")) {
            settings.seconds = std::stoi(*seconds);
        } else if (auto keys = value("--keys")) {
            settings.keys = std::stoi(*keys);
        } else if (auto launched = value("--launched-at-us")) {
            settings.launchedAtMicroseconds = std::stoll(*launched);
        } else if (auto label = value("--label")) {
            settings.label = *label;
        } else {
            return false;
        }
    }
    // An unknown mode must be stopped here, as measure would treat it as an idle one.
    const char* modes[] = {"idle-title", "idle-editor", "latency", "startup", "scaling"};
    return std::find(std::begin(modes), std::end(modes), settings.mode) != std::end(modes);
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fprintf(
            stderr,
            "usage: glow_window_probe idle-title|idle-editor|latency|startup|scaling [--presentation=...] "
            "[--gamepad] [--seconds=N] [--keys=N] [--launched-at-us=N] [--label=TEXT]\n");
        return 2;
    }
    if (settings.mode == "scaling") {
        measureScaling(settings.label);
        return 0;
    }
    // Has to precede the other Xlib calls, since two threads use Xlib from here on.
    XInitThreads();
    test::tolerateXErrors();
    Presents presents;
    // `presents` is declared before the host and so outlives it, as this callback needs.
    settings.host.onPresent = [&](const PresentReport& report) { presents.add(report); };
    std::string whyNot;
    std::unique_ptr<Host> host = makeWindowHost(settings.host, whyNot);
    if (!host) {
        std::fprintf(stderr, "glow_window_probe: %s\n", whyNot.c_str());
        return 1;
    }
    if (settings.gamepad) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0 ||
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0) < 0) {
            std::fprintf(stderr, "glow_window_probe: no virtual game controller: %s\n", SDL_GetError());
            return 1;
        }
    }
    Measurer measurer(settings, presents);
    // std::ref makes the thread work on this very object; a copy would take its figures with it.
    std::thread measuring(std::ref(measurer));
    const int status = runProgram(*host);
    measuring.join();
    measurer.print();
    if (measurer.failed()) return 1;
    // Indexed by the enumerator's value, so the names must keep the order of Presentation.
    const char* names[] = {"automatic", "framebuffer", "renderer"};
    std::printf("presentation%s\t%s\t-\n", settings.label.c_str(),
                names[static_cast<int>(presents.presentation())]);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes: 51200 prints as 50.0.
    std::printf("peak resident memory%s\t%.1f\tMB\n", settings.label.c_str(), double(usage.ru_maxrss) / 1024);
    // Success means that the run ended by the measurer's SIGTERM, 128 + 15 = 143; a program that
    // ended in another way makes the probe fail.
    return status == 128 + SIGTERM ? 0 : 1;
}
