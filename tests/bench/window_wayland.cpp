// The editor on Wayland: weston's X11 backend on the desktop's Xvfb server,
// drawing with pixman; the editor with SDL_VIDEODRIVER=wayland draws its
// frame into shared memory there. Seen only through weston's output window.

#include <X11/keysym.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/bench/desktop.h"
#include "tests/bench/figures.h"
#include "tests/bench/window_series.h"

namespace glow::bench {
namespace {

// Of weston's output: a screen of the editor's appearing or going, not its
// cursor's blink.
constexpr double kNewScreenShare = 0.01;

// Waits until the area shows the same picture twice in a row, a little
// apart: weston fades its desktop in once it has started.
Picture awaitStill(Desktop& desktop, const Area& area) {
    const auto deadline = Clock::now() + 30s;
    Picture last = desktop.read(area);
    for (;;) {
        std::this_thread::sleep_for(300ms);
        Picture now = desktop.read(area);
        if (now == last) return now;
        if (Clock::now() > deadline) throw std::runtime_error("weston's output never kept still");
        last = std::move(now);
    }
}

struct WaylandFigures {
    Figure titleCpu{"window on Wayland: idle CPU, title", "% of a core", 3};
    Figure titleWeston{"window on Wayland: weston CPU meanwhile, title", "% of a core", 3};
    Figure threads{"window on Wayland: threads", "-", 0};
    Figure editorCpu{"window on Wayland: idle CPU, editor", "% of a core", 3};
    Figure editorWeston{"window on Wayland: weston CPU meanwhile, editor", "% of a core", 3};
    Figure memory{"window on Wayland: peak memory", "MiB", 1};

    std::vector<Figure*> all() {
        return {&titleCpu, &titleWeston, &threads, &editorCpu, &editorWeston, &memory};
    }
};

void measureOnce(Desktop& desktop, const test::WestonServer& weston, const std::string& program,
                 const std::string& log, int seconds, WaylandFigures& figures) {
    FigureRun run(figures.all());
    try {
        const std::optional<Area> output = desktop.areaOf(weston.window());
        if (!output) throw std::runtime_error("weston's output window is not shown");
        const Picture empty = awaitStill(desktop, *output);
        std::map<std::string, std::string> environment = weston.environment();
        environment["SDL_VIDEODRIVER"] = "wayland";
        Subject editor(desktop, {program}, environment, log);
        editor.awaitNewScreen(*output, empty, kNewScreenShare, 30s, "the title screen");
        std::this_thread::sleep_for(kSettle);
        const auto [titleCpu, titleWeston] = editor.idleCpu(seconds, weston.pid());
        run.add(figures.titleCpu, titleCpu);
        run.add(figures.titleWeston, titleWeston);
        const std::optional<int> threads = threadCount(editor.pid());
        if (!threads) throw std::runtime_error("lost the process");
        run.add(figures.threads, *threads);

        // Enter through weston's window, which passes it to its focused client.
        const Picture title = desktop.read(*output);
        desktop.activate(weston.window());
        { const HeldKey enter(desktop, XK_Return); }
        editor.awaitNewScreen(*output, title, kNewScreenShare, 10s, "the editor after Enter");
        std::this_thread::sleep_for(kSettle);
        const auto [editorCpu, editorWeston] = editor.idleCpu(seconds, weston.pid());
        run.add(figures.editorCpu, editorCpu);
        run.add(figures.editorWeston, editorWeston);
        run.add(figures.memory, editor.peakMemory());
    } catch (const std::exception& error) {
        run.fail(error.what());
    }
}

}  // namespace

void measureOnWayland(const std::string& program, const std::string& work, int runs, int seconds) {
    WaylandFigures figures;
    std::string whyNot;
    const std::unique_ptr<Desktop> desktop = Desktop::start(1920, 1080, work + "/wayland", whyNot);
    // Ended before the X server it shows on.
    std::unique_ptr<test::WestonServer> weston;
    if (desktop) weston = test::WestonServer::start(desktop->server(), work + "/wayland/runtime", whyNot);
    if (!weston) {
        for (Figure* figure : figures.all())
            std::printf("%s\n", line(figure->name(), "-", "not measured: " + whyNot).c_str());
        return;
    }
    for (int run = 0; run < runs; ++run)
        measureOnce(*desktop, *weston, program, work + "/wayland/editor.log", seconds, figures);
    for (Figure* figure : figures.all())
        std::printf("%s\n", figure->line().c_str());
}

}  // namespace glow::bench
