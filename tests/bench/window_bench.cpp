// glow-bench-window: the editor's window measured from outside, as a user
// gets it, with DOSBox running an idle DOS program in the same X server for
// comparison. Prints one figure a line: NAME<TAB>VALUE<TAB>UNIT.
//
//   glow-bench-window --program=PATH --work=DIR [--dos-program=PATH | --no-dos=REASON]
//                     [--runs=N] [--seconds=S] [--keys=K] [--saves=P] [--poll-counter=LIBRARY]
//
// Each run starts the program afresh in Xvfb (with openbox where it is
// installed) and takes: launch to the first picture on the screen; CPU of
// every thread of the program and, separately, of the X server over S idle
// seconds, read from /proc; key to screen, an XTest key press to the first
// changed pixel read back from the screen with XShmGetImage, K times; Right
// and Left typed at 20 keys a second for S seconds, the CPU and the poll calls
// they cost (counted by LIBRARY, preloaded into the editor); the peak
// resident memory. The editor is measured in a window on a 1920 x 1080
// screen and in full screen on a 3840 x 2160 one, DOSBox at its default
// cycles and at cycles=max, interleaved so that a busy machine weighs on
// all of them alike. A window of this program's own that repaints as soon
// as it gets a key gives the measurement's floor. Then, each on a desktop
// of its own and over as many runs, the editor on Wayland under weston and
// a burst of P Ctrl+S presses (see window_series.h). DIR is an empty folder
// for DOSBox's configuration, the pictures saved and the programs' logs.

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/bench/desktop.h"
#include "tests/bench/figures.h"
#include "tests/bench/window_series.h"
#include "tests/window/x_server.h"

namespace glow::bench {
namespace {

using test::ChildProcess;

// Between keys, so that a change still on its way does not end the next wait.
constexpr auto kBetweenKeys = 50ms;
constexpr int kBlinksPerRun = 3;
// A quick typist's pace.
constexpr int kTypedKeysPerSecond = 20;

struct Options {
    std::string program;
    std::string dosProgram;
    std::string noDos;
    std::string work;
    int runs = 5;
    int seconds = 3;
    int keys = 20;
    int saves = 1000;
    std::string pollCounter;  // the preloaded library that counts poll calls
};

void waitUntilIntoHalfSecond(std::int64_t fromMs, std::int64_t toMs) {
    while (msIntoHalfSecond() < fromMs || msIntoHalfSecond() > toMs)
        std::this_thread::sleep_for(1ms);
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

// The count of poll calls that the preloaded counter keeps in `path`;
// nullopt before the program has made it.
std::optional<std::uint64_t> pollCount(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::uint64_t count = 0;
    if (!file.read(reinterpret_cast<char*>(&count), sizeof count)) return std::nullopt;
    return count;
}

struct TypingCost {
    double cpu = 0;                     // % of a core
    std::optional<double> pollsPerKey;  // without the counter, none
};

// Types `keys` presses of Right and Left in turn at a quick typist's pace into
// the editor, which counts its poll calls in `pollCountFile` (empty: not
// counted).
TypingCost typeSteadily(Desktop& desktop, Subject& editor, int keys, const std::string& pollCountFile) {
    const std::optional<std::uint64_t> pollsBefore =
        pollCountFile.empty() ? std::nullopt : pollCount(pollCountFile);
    const CpuMeter meter({editor.pid()});
    const auto start = Clock::now();
    const auto interval = std::chrono::duration_cast<Clock::duration>(1s) / kTypedKeysPerSecond;
    for (int i = 0; i < keys; ++i) {
        std::this_thread::sleep_until(start + i * interval);
        // Held for half the time to the next, as fingers do.
        const HeldKey key(desktop, i % 2 == 0 ? XK_Right : XK_Left);
        std::this_thread::sleep_until(start + i * interval + interval / 2);
    }
    std::this_thread::sleep_until(start + keys * interval);
    const std::optional<double> cpu = meter.percentOfACore()[0];
    editor.checkRunning("while typed into");
    if (!cpu) throw std::runtime_error("lost the process while typing");
    TypingCost cost{*cpu, std::nullopt};
    const std::optional<std::uint64_t> pollsAfter =
        pollCountFile.empty() ? std::nullopt : pollCount(pollCountFile);
    if (pollsBefore && pollsAfter) cost.pollsPerKey = static_cast<double>(*pollsAfter - *pollsBefore) / keys;
    return cost;
}

// What one run measures, by figure.
enum class What {
    start,
    idleTitle,
    idleEditor,
    serverTitle,
    serverEditor,
    keyToScreen,
    blink,
    typingCpu,
    pollsPerKey,
    memory
};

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
        std::map<std::string, std::string> environment;
        std::string pollCountFile;
        if (!options.pollCounter.empty()) {
            pollCountFile = options.work + "/poll-count";
            std::filesystem::remove(pollCountFile);
            environment = {{"LD_PRELOAD", options.pollCounter}, {"GLOW_POLL_COUNT_FILE", pollCountFile}};
        }
        Subject editor(desktop, {options.program}, environment, options.work + "/editor.log");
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
        const auto [titleCpu, titleServerCpu] = editor.idleCpu(options.seconds, desktop.serverPid());
        run.samples[What::idleTitle] = {titleCpu};
        run.samples[What::serverTitle] = {titleServerCpu};

        keyToScreen(desktop, area, XK_Return);
        std::this_thread::sleep_for(kSettle);
        const auto [editorCpu, editorServerCpu] = editor.idleCpu(options.seconds, desktop.serverPid());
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
        const TypingCost typing =
            typeSteadily(desktop, editor, options.seconds * kTypedKeysPerSecond, pollCountFile);
        run.samples[What::typingCpu] = {typing.cpu};
        if (typing.pollsPerKey) run.samples[What::pollsPerKey] = {*typing.pollsPerKey};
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
        const auto [cpu, serverCpu] = dosbox.idleCpu(options.seconds, desktop.serverPid());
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
        case What::typingCpu: return "CPU while typing 20 keys a second, editor";
        case What::pollsPerKey: return "poll calls a key while typing 20 keys a second, editor";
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
        case What::typingCpu: return {"% of a core", 2};
        case What::pollsPerKey: return {"calls", 1};
        case What::memory: return {"MiB", 1};
    }
    return {"", 0};
}

void print(const std::deque<Series>& table) {
    for (const What what :
         {What::start, What::idleTitle, What::idleEditor, What::serverTitle, What::serverEditor,
          What::keyToScreen, What::blink, What::typingCpu, What::pollsPerKey, What::memory}) {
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
        } else if (name == "--saves") {
            options.saves = std::max(1, std::stoi(value));
        } else if (name == "--poll-counter") {
            options.pollCounter = value;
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
            "[--runs=N] [--seconds=S] [--keys=K] [--saves=P] [--poll-counter=LIBRARY]\n");
        return 2;
    }
    Options options = *parsed;
    if (options.noDos.empty() && !glow::test::onPath("dosbox")) options.noDos = "dosbox is not installed";
    std::signal(SIGPIPE, SIG_IGN);

    using Kind = Series::Kind;
    const std::vector<What> editorFigures = {
        What::start,       What::idleTitle, What::idleEditor, What::serverTitle, What::serverEditor,
        What::keyToScreen, What::blink,     What::typingCpu,  What::pollsPerKey, What::memory};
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
    std::fflush(stdout);
    measureOnWayland(options.program, options.work, options.runs, options.seconds);
    std::fflush(stdout);
    measureSaveBurst(options.program, options.work, options.runs, options.saves);
    return 0;
}
