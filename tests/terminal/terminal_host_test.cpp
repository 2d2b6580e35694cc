// The terminal host on a pseudo-terminal of the test's own: modes, keys,
// frames, signals and the end of input.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "app/run.h"
#include "platform/hosts/terminal/terminal_host.h"
#include "platform/numbers.h"

namespace glow {
namespace {

using Clock = std::chrono::steady_clock;

class PseudoTerminal {
public:
    PseudoTerminal() {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 30;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty failed";
    }
    ~PseudoTerminal() {
        closeMaster();
        if (slave_ >= 0) close(slave_);
    }
    int slave() const { return slave_; }
    void type(const std::string& bytes) const {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Everything the host wrote so far.
    std::string output() {
        std::string all;
        char buffer[4096];
        pollfd ready{master_, POLLIN, 0};
        while (poll(&ready, 1, 50) > 0) {
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) break;
            all.append(buffer, static_cast<std::size_t>(count));
        }
        return all;
    }
    // Gives the terminal a new size, as a user resizing its window does.
    void resize(unsigned short columns, unsigned short rows) const {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = rows;
        ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    }
    void closeMaster() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
};

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag;
}

struct OpenHost {
    PseudoTerminal terminal;
    Screen screen;
    std::unique_ptr<Host> host;
    termios modesBefore{};

    OpenHost() {
        tcgetattr(terminal.slave(), &modesBefore);
        std::string whyNot;
        host = makeTerminalHostOn(terminal.slave(), terminal.slave(), "truecolor", whyNot);
        if (!host) {
            ADD_FAILURE() << whyNot;
            return;
        }
        screen.enterGraphicsMode();
        host->openDisplay(screen);
    }

    // Polls until `count` keys came, for two seconds at most.
    std::vector<KeyText> pollKeys(std::size_t count) {
        std::vector<KeyText> keys;
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (keys.size() < count && Clock::now() < deadline) {
            KeyText key = host->pollKey();
            if (!key.empty()) keys.push_back(key);
        }
        return keys;
    }
};

TEST(TerminalHost, NeedsATerminal) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::string whyNot;
    EXPECT_EQ(makeTerminalHostOn(pipeFds[0], pipeFds[1], nullptr, whyNot), nullptr);
    EXPECT_EQ(whyNot, "standard input is not a terminal");
    PseudoTerminal terminal;
    EXPECT_EQ(makeTerminalHostOn(terminal.slave(), pipeFds[1], nullptr, whyNot), nullptr);
    EXPECT_EQ(whyNot, "standard output is not a terminal");
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(TerminalHost, RawModeWhileOpenAndTheTerminalGivenBackAfter) {
    OpenHost open;
    termios modes{};
    tcgetattr(open.terminal.slave(), &modes);
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(modes.c_iflag & (IXON | ICRNL), 0u);
    const std::string entered = open.terminal.output();
    EXPECT_NE(entered.find("\x1b[?1049h"), std::string::npos) << "the alternate screen";
    EXPECT_NE(entered.find("\x1b[?25l"), std::string::npos) << "no cursor";

    open.host->restoreTextMode();
    open.host->restoreTextMode();  // a second time changes nothing
    tcgetattr(open.terminal.slave(), &modes);
    EXPECT_TRUE(sameModes(modes, open.modesBefore));
    const std::string left = open.terminal.output();
    EXPECT_NE(left.find("\x1b[?1049l"), std::string::npos) << "back to the user's screen";
    EXPECT_NE(left.find("\x1b[?25h"), std::string::npos) << "cursor shown";
    EXPECT_NE(left.find("\x1b[0m"), std::string::npos) << "attributes reset";
}

TEST(TerminalHost, KeysInTypingOrderAndEscapeAloneAfterThePause) {
    OpenHost open;
    open.terminal.type("ab\x1b[A\x03\r");
    EXPECT_EQ(open.pollKeys(5), (std::vector<KeyText>{"a", "b", extendedKey(scan::kUp), "\x03", "\r"}));
    EXPECT_EQ(open.host->pollKey(), "") << "nothing more typed";
    open.terminal.type("\x1b");
    EXPECT_EQ(open.pollKeys(1), (std::vector<KeyText>{"\x1b"}));
    open.terminal.type("\x1bx");
    EXPECT_EQ(open.pollKeys(1), (std::vector<KeyText>{extendedKey(0x2d)})) << "Alt+X";
}

TEST(TerminalHost, PresentsChangesWhenThePollFindsNoKey) {
    OpenHost open;
    open.screen.setTextColour(10);
    open.screen.printLine("Hi");
    open.terminal.output();
    EXPECT_EQ(open.host->pollKey(), "");
    const std::string frame = open.terminal.output();
    // Centred in 80 x 30: the screen's top-left cell is at row 3, column 21.
    EXPECT_NE(frame.find("\x1b[3;21H"), std::string::npos) << frame;
    EXPECT_NE(frame.find("38;2;85;255;85"), std::string::npos) << "colour 10 exactly";
    EXPECT_NE(frame.find("Hi"), std::string::npos);

    open.screen.setTextPosition(1, 2);
    open.screen.printLine("o");
    EXPECT_EQ(open.host->pollKey(), "");
    EXPECT_EQ(open.terminal.output(), "\x1b[3;22Ho") << "the one changed cell, in the colours already set";
}

// The output view does not blink: the screen stands still, and a resize
// must all the same draw the picture again, centred anew.
TEST(TerminalHost, AResizeRepaintsAScreenThatStandsStill) {
    OpenHost open;
    open.screen.printLine("Hi");
    EXPECT_EQ(open.host->pollKey(), "");
    open.terminal.output();
    open.terminal.resize(100, 40);
    // The kernel signals the terminal's foreground processes, which the test is not.
    raise(SIGWINCH);
    EXPECT_EQ(open.host->pollKey(), "");
    const std::string frame = open.terminal.output();
    // Centred in 100 x 40: the screen's top-left cell is at row 8, column 31.
    EXPECT_NE(frame.find("\x1b[8;31H"), std::string::npos) << frame;
    EXPECT_NE(frame.find("Hi"), std::string::npos) << frame;
}

TEST(TerminalHost, AnEmptyPollSleepsUntilTheNextHalfSecond) {
    OpenHost open;
    open.host->pollKey();  // the first frame
    for (int i = 0; i < 3; ++i) {
        const float before = halfSecondCount(open.host->clockSeconds());
        EXPECT_EQ(open.host->pollKey(), "");
        EXPECT_NE(halfSecondCount(open.host->clockSeconds()), before) << "woke before the boundary";
    }
}

TEST(TerminalHost, ASignalStopsTheRunWithItsStatus) {
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    {
        OpenHost open;
        raise(SIGTERM);
        try {
            open.host->pollKey();
            ADD_FAILURE() << "pollKey went on after SIGTERM";
        } catch (const RunStopped& stopped) {
            EXPECT_EQ(stopped.exitStatus(), 128 + SIGTERM);
        }
        open.host->restoreTextMode();
        termios modes{};
        tcgetattr(open.terminal.slave(), &modes);
        EXPECT_TRUE(sameModes(modes, open.modesBefore));
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the signal's handling is given back";
}

TEST(TerminalHost, TheEndOfInputStopsTheRunWithStatusZero) {
    OpenHost open;
    open.terminal.closeMaster();
    try {
        for (int i = 0; i < 4; ++i)
            open.host->pollKey();
        ADD_FAILURE() << "pollKey went on after the terminal closed";
    } catch (const RunStopped& stopped) {
        EXPECT_EQ(stopped.exitStatus(), 0);
    }
    open.host->restoreTextMode();
}

// Passes everything to the terminal host but fails, as a lost terminal
// would, on the fourth poll.
class FailingHost : public Host {
public:
    explicit FailingHost(Host& terminal) : terminal_(terminal) {}
    void openDisplay(const Screen& screen) override { terminal_.openDisplay(screen); }
    KeyText pollKey() override {
        if (++polls_ > 3) throw HostError("the terminal went away");
        return terminal_.pollKey();
    }
    float clockSeconds() override { return terminal_.clockSeconds(); }
    void restoreTextMode() override { terminal_.restoreTextMode(); }

private:
    Host& terminal_;
    int polls_ = 0;
};

TEST(TerminalHost, AFailureGivesTheTerminalBackBeforeTheErrorLine) {
    PseudoTerminal terminal;
    std::string whyNot;
    const auto host = makeTerminalHostOn(terminal.slave(), terminal.slave(), nullptr, whyNot);
    ASSERT_NE(host, nullptr) << whyNot;
    FailingHost failing(*host);
    // The error line goes to the terminal too, as it does for a user.
    const int savedStderr = dup(STDERR_FILENO);
    dup2(terminal.slave(), STDERR_FILENO);
    const int status = runProgram(failing);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);

    EXPECT_EQ(status, 1);
    const std::string output = terminal.output();
    const auto left = output.find("\x1b[?1049l");
    // A line end turned into CR LF: the terminal's own modes are back.
    const auto error = output.find("glowmarquint: error: the terminal went away\r\n");
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(error, std::string::npos) << output;
    EXPECT_LT(left, error);
}

}  // namespace
}  // namespace glow
