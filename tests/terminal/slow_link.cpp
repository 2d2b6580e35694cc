// glow_slow_link [--gap=MS] [--delay=MS] PROGRAM [ARGUMENT...]: runs PROGRAM
// on a pseudo-terminal of its own, between it and the terminal this runs in,
// as a slow SSH link with jitter would be. What is typed reaches the program
// with the byte after every ESC held back until the gap (MS milliseconds,
// default 200) after the ESC, so that each escape sequence comes in two
// parts. Every byte, both ways, also takes the delay (default 0) to pass, as
// on a distant link: the terminal's answers to the program's questions come
// twice the delay after them. The terminal's size follows. The terminal is
// raw meanwhile and given back at the end. Exits with the program's status
// (128 + N after its death by signal N); 2 for a bad command line, 1 when the
// program cannot be run.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_stopSignal = 0;

void noteResize(int /*signal*/) { g_resized = 1; }
void noteStop(int signal) { g_stopSignal = signal; }

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);  // no SA_RESTART: poll returns
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The milliseconds of "--NAME=MS", 0 to 60000.
std::optional<int> millisecondsOf(std::string_view argument, std::string_view name) {
    const std::string prefix = "--" + std::string(name) + "=";
    if (!argument.starts_with(prefix)) return std::nullopt;
    argument.remove_prefix(prefix.size());
    int milliseconds = 0;
    const auto [end, error] =
        std::from_chars(argument.data(), argument.data() + argument.size(), milliseconds);
    if (error != std::errc() || end != argument.data() + argument.size() || milliseconds < 0 ||
        milliseconds > 60'000)
        return std::nullopt;
    return milliseconds;
}

winsize sizeOf(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size.ws_col = 80;
        size.ws_row = 24;
    }
    return size;
}

// One way of the link: bytes go out in their order, each part once its time
// has come. With a gap, what follows an ESC waits that long after it.
class LinkDirection {
public:
    LinkDirection(std::chrono::milliseconds delay, std::optional<std::chrono::milliseconds> gapAfterEscape)
        : delay_(delay), gap_(gapAfterEscape) {}

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t escape = gap_ ? bytes.find('\x1b') : std::string_view::npos;
            const std::size_t count = escape == std::string_view::npos ? bytes.size() : escape + 1;
            const Clock::time_point at = std::max(Clock::now() + delay_, notBefore_);
            held_.push_back({at, std::string(bytes.substr(0, count))});
            notBefore_ = escape == std::string_view::npos ? at : at + *gap_;
            bytes.remove_prefix(count);
        }
    }

    // Passes on what may go now; false when the other side is gone.
    bool pass(int fd) {
        while (!held_.empty() && Clock::now() >= held_.front().at) {
            if (!writeAll(fd, held_.front().bytes)) return false;
            held_.pop_front();
        }
        return true;
    }

    // How long until more may go, for poll: -1 when nothing is held.
    int pollTimeout() const {
        if (held_.empty()) return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(held_.front().at - Clock::now());
        return static_cast<int>(std::max<long>(left.count(), 0));
    }

private:
    struct Part {
        Clock::time_point at;
        std::string bytes;
    };
    std::chrono::milliseconds delay_;
    std::optional<std::chrono::milliseconds> gap_;
    std::deque<Part> held_;
    Clock::time_point notBefore_;
};

int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 1;
}

int earliest(int first, int second) {
    if (first < 0) return second;
    if (second < 0) return first;
    return std::min(first, second);
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    std::chrono::milliseconds gap{200};
    std::chrono::milliseconds delay{0};
    for (; first < argc && std::string_view(argv[first]).starts_with("--") &&
           argv[first] != std::string_view("--");
         ++first) {
        const std::string_view argument = argv[first];
        if (const auto milliseconds = millisecondsOf(argument, "gap")) {
            gap = std::chrono::milliseconds(*milliseconds);
        } else if (const auto each = millisecondsOf(argument, "delay")) {
            delay = std::chrono::milliseconds(*each);
        } else {
            std::fprintf(
                stderr,
                "glow_slow_link: --gap and --delay take a whole number of milliseconds, 0 to 60000\n");
            return 2;
        }
    }
    if (first < argc && std::string_view(argv[first]) == "--") ++first;
    if (first >= argc) {
        std::fprintf(stderr, "usage: glow_slow_link [--gap=MS] [--delay=MS] PROGRAM [ARGUMENT...]\n");
        return 2;
    }

    const bool onTerminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (onTerminal) tcgetattr(STDIN_FILENO, &saved);
    winsize size = sizeOf(STDIN_FILENO);
    int programFd = -1;
    const pid_t child = forkpty(&programFd, nullptr, onTerminal ? &saved : nullptr, &size);
    if (child < 0) {
        std::fprintf(stderr, "glow_slow_link: cannot make a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "glow_slow_link: cannot run %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }
    if (onTerminal) {
        termios raw = saved;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    handle(SIGWINCH, noteResize);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        handle(signal, noteStop);

    LinkDirection typed(delay, gap);
    LinkDirection shown(delay, std::nullopt);
    bool typing = true;
    bool programOpen = true;
    while (programOpen || shown.pollTimeout() >= 0) {
        if (g_stopSignal != 0) break;
        if (g_resized != 0) {
            g_resized = 0;
            size = sizeOf(STDIN_FILENO);
            ioctl(programFd, TIOCSWINSZ, &size);
        }
        pollfd ready[2] = {{programOpen ? programFd : -1, POLLIN, 0},
                           {typing ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(ready, 2, earliest(typed.pollTimeout(), shown.pollTimeout())) < 0 && errno != EINTR) break;
        char bytes[4096];
        if ((ready[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t count = read(programFd, bytes, sizeof bytes);
            if (count > 0) shown.send(std::string_view(bytes, static_cast<std::size_t>(count)));
            // The program's side closed: what it wrote last still goes.
            if (count == 0 || (count < 0 && errno != EINTR)) programOpen = false;
        }
        if ((ready[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
            if (count > 0) typed.send(std::string_view(bytes, static_cast<std::size_t>(count)));
            // The end of what is typed: the program runs on to its own end.
            if (count == 0 || (count < 0 && errno != EINTR)) typing = false;
        }
        if (!shown.pass(STDOUT_FILENO)) break;
        if (programOpen && !typed.pass(programFd)) programOpen = false;
    }

    if (onTerminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (g_stopSignal != 0) kill(child, g_stopSignal);
    close(programFd);
    int waitStatus = 0;
    while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    return statusOf(waitStatus);
}
