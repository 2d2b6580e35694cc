// The save key in a burst: Ctrl+S typed into the editor as fast as XTest
// takes it, then Alt+Enter, which the window host takes after every save
// before it. The window in full screen is the sign that the burst has all
// been handled.

#include <X11/keysym.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/bench/desktop.h"
#include "tests/bench/figures.h"
#include "tests/bench/window_series.h"

namespace glow::bench {
namespace {

// Of the window: the editor's empty board after the title, not a blink.
constexpr double kNewScreenShare = 0.01;
// Far longer than a burst of a thousand takes; past it the figure is not taken.
constexpr auto kFullScreenTimeout = 60s;
// Between the keys after the burst, so that SDL sees each press and release.
constexpr auto kBetweenKeys = 20ms;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

int picturesIn(const std::filesystem::path& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("glowmarquint-", 0) == 0 && entry.path().extension() == ".png") ++count;
    }
    return count;
}

// Presses the keys in order and lets them go the other way round, with a
// pause after each, so that SDL sees every press and release.
void typeSlowly(Desktop& desktop, std::initializer_list<KeySym> keys) {
    const auto pause = [&] {
        desktop.sync();
        std::this_thread::sleep_for(kBetweenKeys);
    };
    for (const KeySym key : keys) {
        desktop.press(key);
        pause();
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        desktop.release(*key);
        pause();
    }
}

struct SaveFigures {
    explicit SaveFigures(int presses)
        : typed("window saves: " + std::to_string(presses) + " Ctrl+S presses typed", "s", 2) {}
    Figure typed;
    Figure fullScreen{"window saves: until the presses are all handled (the window in full screen)", "s", 2};
    Figure pictures{"window saves: pictures written (one a screen seen; the cursor blinks)", "-", 0};
    std::string title;  // of the last run that got as far
    std::string noTitle = "no run got as far";

    std::vector<Figure*> all() { return {&typed, &fullScreen, &pictures}; }
};

void burstOnce(Desktop& desktop, const std::string& program, const std::string& folder, int presses,
               SaveFigures& figures) {
    FigureRun run(figures.all());
    try {
        const std::filesystem::path pictures = folder + "/pictures";
        std::filesystem::create_directories(pictures);
        Subject editor(desktop, {program}, {{"XDG_PICTURES_DIR", pictures.string()}}, folder + "/editor.log");
        editor.awaitPicture(showsSomething);
        desktop.activate(editor.window());
        const Picture title = desktop.read(editor.area());
        { const HeldKey enter(desktop, XK_Return); }
        editor.awaitNewScreen(editor.area(), title, kNewScreenShare, 10s, "the editor after Enter");

        const auto start = Clock::now();
        for (int i = 0; i < presses; ++i) {
            const HeldKey ctrl(desktop, XK_Control_L);
            const HeldKey s(desktop, XK_s);
        }
        desktop.sync();
        run.add(figures.typed, secondsBetween(start, Clock::now()));

        // A lone Ctrl first: typed that fast, SDL takes a release and the
        // next press of the same key as a repeat, so it may still hold Ctrl.
        typeSlowly(desktop, {XK_Control_L});
        typeSlowly(desktop, {XK_Alt_L, XK_Return});
        try {
            editor.awaitFullScreen(showsSomething, kFullScreenTimeout);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(std::string("Alt+Enter after the burst: ") + error.what());
        }
        run.add(figures.fullScreen, secondsBetween(start, Clock::now()));
        run.add(figures.pictures, picturesIn(pictures));
        figures.title = test::windowTitle(desktop.display(), editor.window());
    } catch (const std::exception& error) {
        run.fail(error.what());
        if (figures.title.empty()) figures.noTitle = error.what();
    }
}

}  // namespace

void measureSaveBurst(const std::string& program, const std::string& work, int runs, int presses) {
    SaveFigures figures(presses);
    const std::string titleName = "window saves: the title at the end";
    std::string whyNot;
    const std::unique_ptr<Desktop> desktop = Desktop::start(1920, 1080, work + "/saves", whyNot);
    if (desktop && !desktop->managed()) whyNot = "full screen needs a window manager (openbox)";
    if (!desktop || !desktop->managed()) {
        for (Figure* figure : figures.all())
            std::printf("%s\n", line(figure->name(), "-", "not measured: " + whyNot).c_str());
        std::printf("%s\n", line(titleName, "-", "not measured: " + whyNot).c_str());
        return;
    }
    for (int run = 0; run < runs; ++run)
        burstOnce(*desktop, program, work + "/saves/run-" + std::to_string(run + 1), presses, figures);
    for (Figure* figure : figures.all())
        std::printf("%s\n", figure->line().c_str());
    std::printf("%s\n", line(titleName, "-",
                             figures.title.empty() ? "not measured: " + figures.noTitle : figures.title)
                            .c_str());
}

}  // namespace glow::bench
