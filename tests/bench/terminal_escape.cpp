// glow-bench-terminal-escape: what the Escape key costs in a terminal,
// measured from outside as a user sees it. The editor runs in xterm, which
// sends Escape as a lone ESC, or in kitty, whose keyboard protocol sends it
// as a sequence of its own, on Xvfb (with openbox where it is installed); on
// the board, an XTest press of Escape to the first pixels of the farewell
// screen read back from the screen, once a run; beside it, as the floor that
// the terminal and the drawing cost, a press of R to its changed cell, K
// times a run. Prints one figure a line: NAME<TAB>VALUE<TAB>UNIT.
//
//   glow-bench-terminal-escape --terminal=xterm|kitty --program=PATH --work=DIR [--runs=N] [--keys=K]

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/bench/desktop.h"
#include "tests/bench/figures.h"
#include "tests/window/x_server.h"

namespace glow::bench {
namespace {

// The farewell screen's text changes far more of the window than a blink.
constexpr double kFarewellShare = 0.01;

struct Options {
    std::string terminal;
    std::string program;
    std::string work;
    int runs = 5;
    int keys = 10;
};

// Early in a half second, so that a key's change shows before the next blink.
void waitForTheStartOfAHalfSecond() {
    while (msIntoHalfSecond() < 30 || msIntoHalfSecond() > 150)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The title screen drawn, not xterm's empty window.
bool showsText(const Picture& picture) {
    const auto drawn = std::count_if(picture.begin(), picture.end(),
                                     [&](std::uint32_t pixel) { return pixel != picture[0]; });
    return static_cast<double>(drawn) >= kFarewellShare * static_cast<double>(picture.size());
}

void tap(Desktop& desktop, KeySym key) {
    desktop.press(key);
    desktop.release(key);
    desktop.sync();
}

// A key whose change shows within the half second it was pressed in.
double keyToChange(Desktop& desktop, const Area& area, KeySym key) {
    waitForTheStartOfAHalfSecond();
    const Picture before = desktop.read(area);
    const std::int64_t halfSecond = halfSecondCount();
    const auto pressed = Clock::now();
    tap(desktop, key);
    for (;;) {
        desktop.reader().read(area);
        if (!desktop.reader().shows(before)) return millisecondsBetween(pressed, Clock::now());
        if (halfSecondCount() != halfSecond)
            throw std::runtime_error("R showed nothing within its half second");
    }
}

void measureRun(Desktop& desktop, const Options& options, Figure& escape, Figure& floor) {
    bool floorTaken = false;
    try {
        // Without a display the editor runs in the terminal, as over SSH.
        const std::vector<std::string> editor = {"env",          "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                                 options.program};
        std::vector<std::string> argv = {"xterm", "-geometry", "80x30", "-e"};
        if (options.terminal == "kitty") {
            argv = {"kitty",
                    "--config",
                    "NONE",
                    "-o",
                    "linux_display_server=x11",
                    "-o",
                    "remember_window_size=no",
                    "-o",
                    "initial_window_width=80c",
                    "-o",
                    "initial_window_height=30c"};
        }
        argv.insert(argv.end(), editor.begin(), editor.end());
        Subject terminal(desktop, argv, {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}},
                         options.work + "/" + options.terminal + ".log");
        terminal.awaitPicture(showsText);
        desktop.activate(terminal.window());
        const Area area = terminal.area();
        std::this_thread::sleep_for(kSettle);
        // The board starts under the title's text, which stays until drawn over.
        tap(desktop, XK_Return);
        std::this_thread::sleep_for(kSettle);

        std::vector<double> floorSamples;
        floorSamples.reserve(static_cast<std::size_t>(options.keys));
        for (int key = 0; key < options.keys; ++key)
            floorSamples.push_back(keyToChange(desktop, area, XK_R));
        floor.addRun(floorSamples);
        floorTaken = true;
        std::this_thread::sleep_for(kSettle);

        waitForTheStartOfAHalfSecond();
        const Picture before = desktop.read(area);
        const auto pressed = Clock::now();
        tap(desktop, XK_Escape);
        terminal.awaitNewScreen(area, before, kFarewellShare, 10s, "the farewell screen");
        escape.add(millisecondsBetween(pressed, Clock::now()));
        std::this_thread::sleep_for(kSettle);
        tap(desktop, XK_Return);
    } catch (const std::exception& error) {
        escape.fail(error.what());
        if (!floorTaken) floor.fail(error.what());
    }
}

bool parse(int argc, char** argv, Options& options) {
    for (int at = 1; at < argc; ++at) {
        const std::string argument = argv[at];
        const auto value = [&](const char* name) -> const char* {
            const std::string prefix = std::string(name) + "=";
            return argument.starts_with(prefix) ? argv[at] + prefix.size() : nullptr;
        };
        if (const char* terminal = value("--terminal")) {
            options.terminal = terminal;
        } else if (const char* program = value("--program")) {
            options.program = program;
        } else if (const char* work = value("--work")) {
            options.work = work;
        } else if (const char* runs = value("--runs")) {
            options.runs = std::atoi(runs);
        } else if (const char* keys = value("--keys")) {
            options.keys = std::atoi(keys);
        } else {
            return false;
        }
    }
    return (options.terminal == "xterm" || options.terminal == "kitty") && !options.program.empty() &&
           !options.work.empty() && options.runs > 0 && options.keys > 0;
}

}  // namespace
}  // namespace glow::bench

int main(int argc, char** argv) {
    using namespace glow::bench;
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s --terminal=xterm|kitty --program=PATH --work=DIR [--runs=N] [--keys=K]\n",
                     argv[0]);
        return 2;
    }
    Figure escape(options.terminal + ": Escape to the farewell screen", "ms", 1);
    Figure floor(options.terminal + ": R to its changed cell (the floor)", "ms", 1);
    std::string whyNot;
    const auto desktop = Desktop::start(1280, 800, options.work, whyNot);
    if (!desktop) {
        std::printf("%s\n", line(escape.name(), "not measured", whyNot).c_str());
        return 0;
    }
    for (int run = 0; run < options.runs; ++run)
        measureRun(*desktop, options, escape, floor);
    std::printf("%s\n%s\n", escape.line().c_str(), floor.line().c_str());
    return 0;
}
