// glow_terminal_probe PROGRAM: runs the editor on a pseudo-terminal of 80 x 30
// cells, as a user would in a terminal, and prints what it costs, one figure a
// line as NAME<TAB>VALUE<TAB>UNIT: the bytes it writes for a keystroke, a
// blink and a full repaint, and how late after the half-second boundary a
// blink arrives.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A blink frame follows a quiet spell of about half a second.
constexpr milliseconds kQuietBeforeBlink{200};
// Whatever a key or a resize causes is written within this time, well
// before the next blink.
constexpr milliseconds kReactionWindow{150};

struct Output {
    std::string bytes;
    std::vector<long> blinkLagsMicroseconds;  // after the half-second boundary
};

class Editor {
public:
    Editor(const char* program, const char* colorterm) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 30;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) {
            std::perror("forkpty");
            std::exit(1);
        }
        if (pid_ == 0) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("LANG", "C.UTF-8", 1);
            setenv("TERM", "xterm-256color", 1);
            if (colorterm != nullptr) {
                setenv("COLORTERM", colorterm, 1);
            } else {
                unsetenv("COLORTERM");
            }
            execl(program, program, static_cast<char*>(nullptr));
            std::perror(program);
            _exit(127);
        }
    }

    ~Editor() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }

    void type(const std::string& keys) const {
        if (write(master_, keys.data(), keys.size()) < 0) std::perror("write");
    }

    void resize(int columns, int rows) const {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // Everything written in the next `duration`.
    Output readFor(milliseconds duration) {
        Output output;
        const auto end = SteadyClock::now() + duration;
        auto lastOutput = SteadyClock::now();
        for (;;) {
            const auto left = std::chrono::duration_cast<milliseconds>(end - SteadyClock::now()).count();
            if (left <= 0) break;
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
            char buffer[65536];
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) break;
            const auto now = SteadyClock::now();
            if (now - lastOutput >= kQuietBeforeBlink)
                output.blinkLagsMicroseconds.push_back(lagAfterBoundary());
            lastOutput = now;
            output.bytes.append(buffer, static_cast<std::size_t>(count));
        }
        return output;
    }

    // Reads until `text` has been written, for five seconds at most.
    bool readUntil(const std::string& text) {
        std::string seen;
        const auto end = SteadyClock::now() + std::chrono::seconds(5);
        while (SteadyClock::now() < end) {
            seen += readFor(milliseconds(50)).bytes;
            if (seen.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Returns just after a blink frame came, so that the next half second is
    // free of blinks.
    void awaitBlink() {
        const auto end = SteadyClock::now() + std::chrono::seconds(3);
        auto lastOutput = SteadyClock::now();
        while (SteadyClock::now() < end) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) continue;
            char buffer[65536];
            if (read(master_, buffer, sizeof buffer) <= 0) return;
            const auto now = SteadyClock::now();
            const bool afterQuiet = now - lastOutput >= kQuietBeforeBlink;
            lastOutput = now;
            if (afterQuiet) return;
        }
    }

    // Escape, then the farewell screen's key; true when it ended by itself.
    bool quit() {
        type("\x1b");
        // Escape alone is told apart from a sequence by a pause. The
        // farewell screen's words come one at a time (the cursor moves over
        // the spaces between them): its last one says it is up.
        if (!readUntil("quit!")) return false;
        // A key that follows Escape too soon counts as the rest of a key a
        // slow link split, and gives nothing; how soon depends on the link's
        // round trip, which this terminal, answering no question, leaves to
        // the host's guess. So the key is typed again until one is taken.
        const auto end = SteadyClock::now() + std::chrono::seconds(30);
        while (SteadyClock::now() < end) {
            type("q");
            readFor(milliseconds(500));
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
        }
        return false;
    }

private:
    static long lagAfterBoundary() {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return (now.tv_nsec % 500'000'000) / 1000;
    }

    pid_t pid_ = -1;
    int master_ = -1;
};

void figure(const std::string& name, double value, const char* unit, int decimals = 0) {
    std::printf("terminal: %s\t%.*f\t%s\n", name.c_str(), decimals, value, unit);
}

double median(std::vector<long> values) {
    std::sort(values.begin(), values.end());
    return static_cast<double>(values[values.size() / 2]);
}

// Bytes for a resize (a full repaint), a blink and a keystroke on the board;
// false when the editor did not end as a user ends it.
bool measureBytes(const char* program, const char* colorterm, const std::string& depthName, bool blinksToo) {
    Editor editor(program, colorterm);
    if (!editor.readUntil("CONTINUE")) {
        std::fprintf(stderr, "the title screen never came\n");
        std::exit(1);
    }
    if (blinksToo) {
        editor.awaitBlink();
        const Output idle = editor.readFor(milliseconds(10'000));
        if (idle.blinkLagsMicroseconds.empty()) {
            std::printf("terminal: blink lag after the half-second boundary\tfailed\tms; no blink in 10 s\n");
        } else {
            figure("blink lag after the half-second boundary (median)",
                   median(idle.blinkLagsMicroseconds) / 1000.0, "ms", 2);
        }
    }

    editor.awaitBlink();
    editor.resize(82, 30);
    figure("bytes for a full repaint, " + depthName,
           static_cast<double>(editor.readFor(kReactionWindow).bytes.size()), "bytes");

    editor.type("\r");
    editor.readFor(milliseconds(300));
    editor.awaitBlink();
    const Output blink = editor.readFor(milliseconds(700));
    figure("bytes for one blink, " + depthName, static_cast<double>(blink.bytes.size()), "bytes");

    // One keystroke with the block shown, one with it hidden: the larger.
    std::size_t keystrokeBytes = 0;
    for (int i = 0; i < 2; ++i) {
        editor.awaitBlink();
        editor.type("R");
        keystrokeBytes = std::max(keystrokeBytes, editor.readFor(kReactionWindow).bytes.size());
    }
    figure("bytes for a keystroke changing a cell, " + depthName, static_cast<double>(keystrokeBytes),
           "bytes");

    if (editor.quit()) return true;
    std::fprintf(stderr, "the editor did not end on Escape and a key\n");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH/TO/glowmarquint\n", argv[0]);
        return 2;
    }
    const bool trueColourEnded = measureBytes(argv[1], "truecolor", "24-bit", true);
    const bool indexedEnded = measureBytes(argv[1], nullptr, "256 colours", false);
    return trueColourEnded && indexedEnded ? 0 : 1;
}
