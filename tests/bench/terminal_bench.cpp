// glow-bench-terminal: the editor in a terminal measured from outside, as a
// user runs it: in a tmux pane of 80 x 30 cells, with CPU of every thread of
// the editor and, separately, of the tmux server over S idle seconds on the
// title screen and in the editor, and the peak resident memory, all read
// from /proc. Each of N runs starts a tmux server of its own. Prints one
// figure a line: NAME<TAB>VALUE<TAB>UNIT.
//
//   glow-bench-terminal --program=PATH [--runs=N] [--seconds=S]

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/bench/figures.h"

namespace glow::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kSettle = 500ms;
// Only the title screen shows this word.
constexpr const char* kTitleWord = "CONTINUE";

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A tmux server of its own, on a socket in a temporary folder.
class Tmux {
public:
    Tmux() {
        char folder[] = "/tmp/glow-bench-tmux-XXXXXX";
        if (mkdtemp(folder) == nullptr) throw std::runtime_error("no temporary folder");
        folder_ = folder;
    }
    ~Tmux() {
        // The server may have ended already.
        const int ended = std::system((command("kill-server") + " >/dev/null 2>&1").c_str());
        static_cast<void>(ended);
        std::filesystem::remove_all(folder_);
    }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Runs a tmux command; its output.
    std::string run(const std::string& arguments) const {
        FILE* pipe = popen((command(arguments) + " 2>&1").c_str(), "r");
        if (pipe == nullptr) throw std::runtime_error("cannot run tmux");
        std::string output;
        char buffer[4096];
        while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, count);
        const int status = pclose(pipe);
        if (status != 0) throw std::runtime_error("tmux " + arguments + " failed: " + output);
        return output;
    }

    pid_t number(const std::string& format) const {
        return static_cast<pid_t>(std::stol(run("display -p -t glow " + quoted(format))));
    }

private:
    std::string command(const std::string& arguments) const {
        return "tmux -S " + quoted(folder_ + "/socket") + " -f /dev/null " + arguments;
    }

    std::string folder_;
};

void waitFor(const Tmux& tmux, bool titleShown) {
    const auto deadline = Clock::now() + 10s;
    while ((tmux.run("capture-pane -p -t glow").find(kTitleWord) != std::string::npos) != titleShown) {
        if (Clock::now() > deadline)
            throw std::runtime_error(titleShown ? "the title screen never came" : "the editor never came");
        std::this_thread::sleep_for(20ms);
    }
}

struct Figures {
    Figure title{"terminal: idle CPU, title screen, tmux pane of 80 x 30", "% of a core", 3};
    Figure editor{"terminal: idle CPU, editor, tmux pane of 80 x 30", "% of a core", 3};
    Figure tmuxTitle{"terminal: tmux server CPU meanwhile, title screen (no client attached)", "% of a core",
                     3};
    Figure tmuxEditor{"terminal: tmux server CPU meanwhile, editor (no client attached)", "% of a core", 3};
    Figure memory{"terminal: peak memory, editor", "MiB", 1};
};

void idle(pid_t editor, pid_t server, int seconds, std::vector<double>& shares) {
    std::this_thread::sleep_for(kSettle);
    const CpuMeter meter({editor, server});
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    for (const std::optional<double>& share : meter.percentOfACore()) {
        if (!share) throw std::runtime_error("the editor or tmux ended while idle");
        shares.push_back(*share);
    }
}

void measure(const std::string& program, int seconds, Figures& figures) {
    std::vector<double> shares;
    std::optional<double> peak;
    try {
        const Tmux tmux;
        tmux.run(
            "start-server \\; set -g default-terminal tmux-256color \\; new-session -d -s glow -x 80 -y 30 " +
            quoted("exec " + quoted(program)));
        const pid_t editor = tmux.number("#{pane_pid}");
        const pid_t server = tmux.number("#{pid}");
        waitFor(tmux, true);
        idle(editor, server, seconds, shares);
        tmux.run("send-keys -t glow Enter");
        waitFor(tmux, false);
        idle(editor, server, seconds, shares);
        peak = peakResidentMebibytes(editor);
        if (!peak) throw std::runtime_error("no VmHWM in /proc");
    } catch (const std::exception& error) {
        Figure* order[] = {&figures.title, &figures.tmuxTitle, &figures.editor, &figures.tmuxEditor};
        for (std::size_t i = 0; i < 4; ++i)
            i < shares.size() ? order[i]->add(shares[i]) : order[i]->fail(error.what());
        figures.memory.fail(error.what());
        return;
    }
    figures.title.add(shares[0]);
    figures.tmuxTitle.add(shares[1]);
    figures.editor.add(shares[2]);
    figures.tmuxEditor.add(shares[3]);
    figures.memory.add(*peak);
}

}  // namespace
}  // namespace glow::bench

int main(int argc, char** argv) {
    using namespace glow::bench;
    std::string program;
    int runs = 5;
    int seconds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--program=", 0) == 0) program = argument.substr(10);
        if (argument.rfind("--runs=", 0) == 0) runs = std::max(1, std::stoi(argument.substr(7)));
        if (argument.rfind("--seconds=", 0) == 0) seconds = std::max(1, std::stoi(argument.substr(10)));
    }
    if (program.empty()) {
        std::fprintf(stderr, "usage: glow-bench-terminal --program=PATH [--runs=N] [--seconds=S]\n");
        return 2;
    }
    Figures figures;
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
        std::printf("%s\n", line("terminal: idle CPU", "-", "not measured: tmux is not installed").c_str());
        return 0;
    }
    // The editor picks its terminal host only without a display.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("LANG", "C.UTF-8", 1);
    for (int run = 0; run < runs; ++run)
        measure(program, seconds, figures);
    for (const Figure* figure :
         {&figures.title, &figures.editor, &figures.tmuxTitle, &figures.tmuxEditor, &figures.memory})
        std::printf("%s\n", figure->line().c_str());
    return 0;
}
