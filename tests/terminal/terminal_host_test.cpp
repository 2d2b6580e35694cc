// The terminal host on a pseudo-terminal of the test's own: modes, keys,
// frames, signals and the end of input.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/run.h"
#include "platform/hosts/posix/host_signals.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/hosts/terminal/terminal_host.h"
#include "platform/keyboard/keys.h"
#include "platform/numbers.h"
#include "tests/posix/temporary_folder.h"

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
    int master() const { return master_; }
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

// A terminal of today in a UTF-8 locale, with 24-bit colour by COLORTERM.
TerminalEnvironment modernTerminal() {
    TerminalEnvironment environment;
    environment.term = "xterm-256color";
    environment.colorterm = "truecolor";
    environment.localeCType = "C.UTF-8";
    return environment;
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag;
}

struct OpenHost {
    PseudoTerminal terminal;
    Screen screen;
    std::unique_ptr<Host> host;
    termios modesBefore{};

    // `answers` wait in the terminal's input before the host opens, as the
    // terminal's answers to its queries (and keys typed) would.
    explicit OpenHost(const TerminalEnvironment& environment = modernTerminal(),
                      const std::string& answers = "") {
        if (!answers.empty()) {
            // Raw already, so that the line discipline neither echoes nor
            // holds them back.
            termios raw{};
            tcgetattr(terminal.slave(), &raw);
            cfmakeraw(&raw);
            tcsetattr(terminal.slave(), TCSANOW, &raw);
            terminal.type(answers);
        }
        tcgetattr(terminal.slave(), &modesBefore);
        std::string whyNot;
        host = makeTerminalHostOn(terminal.slave(), terminal.slave(), environment, whyNot);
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
    EXPECT_EQ(makeTerminalHostOn(pipeFds[0], pipeFds[1], modernTerminal(), whyNot), nullptr);
    EXPECT_EQ(whyNot, "standard input is not a terminal");
    PseudoTerminal terminal;
    EXPECT_EQ(makeTerminalHostOn(terminal.slave(), pipeFds[1], modernTerminal(), whyNot), nullptr);
    EXPECT_EQ(whyNot, "standard output is not a terminal");
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(TerminalHost, ATerminalThatCannotPlaceTheCursorIsTurnedAway) {
    PseudoTerminal terminal;
    TerminalEnvironment dumb = modernTerminal();
    dumb.term = "dumb";
    std::string whyNot;
    EXPECT_EQ(makeTerminalHostOn(terminal.slave(), terminal.slave(), dumb, whyNot), nullptr);
    EXPECT_EQ(whyNot, "the terminal (TERM=dumb) cannot place the cursor");
    EXPECT_EQ(terminal.output(), "") << "nothing written";
}

// As LANG=C xterm answers over SSH (no COLORTERM): 24-bit colour, but the
// box-drawing character took three columns, so ASCII stand-ins. A key typed
// during the queries is kept.
TEST(TerminalHost, TheStartAsksTheTerminalAndKeepsWhatWasTyped) {
    TerminalEnvironment overSsh = modernTerminal();
    overSsh.colorterm = "";
    OpenHost open(overSsh,
                  "\x1b[1;4R\x1b[30;80R\x1bP1$r0;38:2::1:2:3m\x1b\\x\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c");
    const std::string asked = open.terminal.output();
    EXPECT_NE(asked.find("\x1b[6n"), std::string::npos) << "the cursor position asked";
    EXPECT_NE(asked.find("\x1bP$qm\x1b\\"), std::string::npos) << "the colours asked";
    open.screen.setTextColour(10);
    open.screen.printLine("\xc4\xc4 \x82");
    EXPECT_EQ(open.pollKeys(1), (std::vector<KeyText>{"x"}));
    EXPECT_EQ(open.host->pollKey(), "");
    const std::string frame = open.terminal.output();
    EXPECT_NE(frame.find("38;2;85;255;85"), std::string::npos) << "24-bit colour";
    EXPECT_NE(frame.find("-- e"), std::string::npos) << frame;
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << "only ASCII";
}

// Signal handling that cannot be set up (it is taken already) fails the
// start, which keeps no descriptor open.
TEST(TerminalHost, AStartWithoutSignalHandlingLeavesNoDescriptorOpen) {
    const SignalHandling someSignal[] = {{SIGUSR1, SignalRole::notice}};
    const HostSignals taken(someSignal);
    PseudoTerminal terminal;
    std::string whyNot;
    const auto host = makeTerminalHostOn(terminal.slave(), terminal.slave(), modernTerminal(), whyNot);
    ASSERT_NE(host, nullptr) << whyNot;
    const auto lowestFreeDescriptor = [&] {
        const int free = fcntl(terminal.slave(), F_DUPFD, 0);
        close(free);
        return free;
    };
    const int freeBefore = lowestFreeDescriptor();
    Screen screen;
    screen.enterGraphicsMode();
    EXPECT_THROW(host->openDisplay(screen), HostError);
    EXPECT_EQ(lowestFreeDescriptor(), freeBefore);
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

// Pasted text never reaches the program; the terminal marks pastes only
// while the host asks it to, and stops when it ends. The title is the
// program's meanwhile, and the user's again after.
TEST(TerminalHost, PastesMarkedAndDroppedAndTheTitleGivenBack) {
    OpenHost open;
    EXPECT_EQ(open.host->pollKey(), "");  // the first frame, which names the program
    const std::string entered = open.terminal.output();
    EXPECT_NE(entered.find("\x1b[?2004h"), std::string::npos) << "bracketed paste on";
    const auto pushed = entered.find("\x1b[22;0t");
    const auto named = entered.find("\x1b]2;Velmaronque Glowmarquint 2.0\x1b\\");
    EXPECT_NE(pushed, std::string::npos) << "the old title kept";
    EXPECT_LT(pushed, named) << "then the program's";
    open.terminal.type("\x1b[200~x\x1b[A\x13\x1b\x1bq\x1b[201~a");
    EXPECT_EQ(open.pollKeys(1), (std::vector<KeyText>{"a"}));
    open.host->restoreTextMode();
    const std::string left = open.terminal.output();
    EXPECT_NE(left.find("\x1b[?2004l"), std::string::npos) << "bracketed paste off";
    EXPECT_NE(left.find("\x1b[23;0t"), std::string::npos) << "the old title back";
}

// Ctrl+S is the host's: the picture shows what the keys typed before it
// drew, a held Ctrl+S saves once, and the notice names the file.
TEST(TerminalHost, CtrlSSavesWhatTheKeysBeforeItDrewOnceWhenHeld) {
    const PicturesFolder pictures;
    OpenHost open;
    // Fast keys, then Ctrl+S held down (its repeats), then a key.
    open.terminal.type("RR\x13\x13\x13z");
    ScreenPixels drawnBeforeTheSave{};
    std::vector<KeyText> keys;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (keys.size() < 3 && Clock::now() < deadline) {
        const KeyText key = open.host->pollKey();
        if (key.empty()) continue;
        keys.push_back(key);
        // As the program would: each key drawn before the next poll.
        open.screen.setTextPosition(1, static_cast<int>(keys.size()));
        open.screen.printLine(key);
        if (keys.size() == 2) drawnBeforeTheSave = open.screen.pixels();
    }
    EXPECT_EQ(keys, (std::vector<KeyText>{"R", "R", "z"})) << "Ctrl+S is no key of the program's";
    EXPECT_EQ(open.host->pollKey(), "");

    const std::vector<std::filesystem::path> saved = pictures.pictures();
    ASSERT_EQ(saved.size(), 1u) << "a held Ctrl+S saves once";
    const IndexedImage picture = readIndexedPng(saved[0].string());
    EXPECT_TRUE(std::equal(picture.pixels.begin(), picture.pixels.end(), drawnBeforeTheSave.begin()))
        << "the picture shows both R";
    const std::string shown = open.terminal.output();
    EXPECT_NE(shown.find("Saved " + saved[0].string()), std::string::npos) << shown;
    EXPECT_NE(shown.find("\x1b[28;"), std::string::npos) << "on the row below the picture";
}

// What `run` writes on standard error.
std::string standardErrorOf(const std::function<void()>& run) {
    const TemporaryFolder folder;
    const std::string file = (folder.path() / "stderr").string();
    const int saved = dup(STDERR_FILENO);
    const int written = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(written, STDERR_FILENO);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(written);
    std::ifstream text(file);
    return {std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>()};
}

// The rows below the drawing may cut a notice short, and it goes after a
// while: at the end of the run each one the run showed is on standard
// error, whole.
TEST(TerminalHost, NoticesWholeOnStandardErrorAtTheEnd) {
    const PicturesFolder pictures;
    OpenHost open;
    open.terminal.type("\x13");
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (pictures.pictures().empty() && Clock::now() < deadline)
        open.host->pollKey();
    ASSERT_EQ(pictures.pictures().size(), 1u);
    const std::string text = standardErrorOf([&] { open.host->restoreTextMode(); });
    EXPECT_EQ(text, "glowmarquint: Saved " + pictures.pictures()[0].string() + "\n");
}

// A name that could act on the terminal reaches standard error escaped.
TEST(TerminalHost, NoticesOnStandardErrorEscaped) {
    const PicturesFolder pictures;
    const std::filesystem::path planted = pictures.path() / "x\x1b[2J";
    std::filesystem::create_directory(planted);
    setenv("XDG_PICTURES_DIR", planted.c_str(), 1);
    OpenHost open;
    open.terminal.type("\x13");
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (std::filesystem::is_empty(planted) && Clock::now() < deadline)
        open.host->pollKey();
    const std::string text = standardErrorOf([&] { open.host->restoreTextMode(); });
    EXPECT_NE(text.find("Saved"), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
}

// Stopped and continued from outside (kill -STOP, kill -CONT), the shell
// may have set its modes and title and drawn meanwhile: the program's come
// back, and the whole picture.
TEST(TerminalHost, ContinuedFromOutsideTheModesTitleAndPictureComeBack) {
    OpenHost open;
    open.screen.printLine("Hi");
    EXPECT_EQ(open.host->pollKey(), "");
    open.terminal.output();
    tcsetattr(open.terminal.slave(), TCSANOW, &open.modesBefore);
    // The kernel signals the terminal's foreground processes, which the test is not.
    raise(SIGCONT);
    EXPECT_EQ(open.host->pollKey(), "");
    termios modes{};
    tcgetattr(open.terminal.slave(), &modes);
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw again";
    const std::string frame = open.terminal.output();
    EXPECT_NE(frame.find("\x1b]2;Velmaronque Glowmarquint 2.0\x1b\\"), std::string::npos) << "the title";
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos) << "cleared";
    EXPECT_NE(frame.find("Hi"), std::string::npos) << "and drawn again";
}

TEST(TerminalHost, CtrlLRepaintsTheWholePictureAndIsAKey) {
    OpenHost open;
    open.screen.printLine("Hi");
    EXPECT_EQ(open.host->pollKey(), "");
    open.terminal.output();
    open.terminal.type("\x0c");
    EXPECT_EQ(open.pollKeys(1), (std::vector<KeyText>{"\x0c"}));
    EXPECT_EQ(open.host->pollKey(), "");
    const std::string frame = open.terminal.output();
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos) << "cleared";
    EXPECT_NE(frame.find("Hi"), std::string::npos) << "and drawn again";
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

// Over a slow link the bytes of one key may come far apart: up to 300 ms
// they are one key all the same, also when the program was busy as the rest
// came; Escape alone still comes after the pause.
TEST(TerminalHost, ASequenceSplitByASlowLinkIsOneKey) {
    OpenHost open;
    const KeyText right = extendedKey(scan::kRight);
    for (const int gap : {55, 100, 200, 300}) {
        open.terminal.type("\x1b");
        std::thread link([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(gap));
            open.terminal.type("[C");
        });
        EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{right}) << gap << " ms";
        link.join();
        EXPECT_EQ(open.host->pollKey(), "") << gap << " ms";
    }
    // The ESC read with the x, then no poll for a while.
    open.terminal.type("x\x1b");
    EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{"x"});
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // busy drawing, say
    open.terminal.type("[C");
    EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{right}) << "bytes waiting unread are no pause";
    open.terminal.type("\x1b");
    EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{"\x1b"});
    EXPECT_EQ(open.host->pollKey(), "");
}

// A link may split a key by more than the pause after which a lone ESC is
// Escape: what follows the Escape then is no key (no farewell screen's key,
// say), be it an arrow's, a function key's or Alt with a letter's rest. A
// key typed once Escape has shown what it did is a key.
TEST(TerminalHost, TheRestOfAKeySplitByMoreThanThePauseIsNoKey) {
    OpenHost open(modernTerminal(), "\x1b[?62;c");
    for (const std::string rest : {"[C", "[15~", "x"}) {
        open.terminal.type("\x1b");
        EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{"\x1b"}) << rest;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // split by 0.5 s in all
        open.terminal.type(rest);
        const auto until = Clock::now() + std::chrono::milliseconds(300);
        while (Clock::now() < until)
            ASSERT_EQ(open.host->pollKey(), "") << rest << " gave a key";
    }
    open.terminal.type("\x1b");
    EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{"\x1b"});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    open.terminal.type("q");
    EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{"q"});
}

// Only an answer measures the link: in a terminal that answers nothing,
// the user's first key after a long look at the title screen is no round
// trip, and a key typed once Escape has shown what it did still counts.
TEST(TerminalHost, AFirstKeyIsNoMeasureOfTheLink) {
    OpenHost open(modernTerminal());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    open.terminal.type("r");
    EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{"r"});
    open.terminal.type("\x1b");
    EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{"\x1b"});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    open.terminal.type("q");
    EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{"q"})
        << "the farewell screen's key was taken for a tail";
}

// Over a slow link the answers come after the start has stopped waiting
// for them: the drawing takes what they say when they come, and the end
// what they say of the modes.
TEST(TerminalHost, AnswersThatComeLateCountWhenTheyCome) {
    TerminalEnvironment distantXterm = modernTerminal();
    distantXterm.term = "xterm";  // 8 colours by its terminfo entry
    distantXterm.colorterm = "";
    OpenHost open(distantXterm);
    open.terminal.output();  // the queries
    open.screen.setTextColour(10);
    open.screen.printLine("Hi");
    EXPECT_EQ(open.host->pollKey(), "");
    const std::string before = open.terminal.output();
    EXPECT_NE(before.find("Hi"), std::string::npos);
    EXPECT_EQ(before.find("38;2;"), std::string::npos) << "24-bit colour before any answer";
    open.terminal.type("\x1b[1;3R\x1b[30;80R\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?25;2$y\x1b[?64;1c");
    std::string after;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (after.find("Hi") == std::string::npos && Clock::now() < deadline) {
        EXPECT_EQ(open.host->pollKey(), "") << "an answer gave a key";
        after += open.terminal.output();
    }
    EXPECT_NE(after.find("\x1b[2J"), std::string::npos) << "drawn anew";
    EXPECT_NE(after.find("38;2;85;255;85"), std::string::npos) << "in 24-bit colour: " << after;
    open.host->restoreTextMode();
    const std::string left = open.terminal.output();
    EXPECT_NE(left.find("\x1b[?25l"), std::string::npos) << "the cursor hidden as it was";
    EXPECT_EQ(left.find("\x1b[?25h"), std::string::npos);
}

// With 8 colours (TERM=xterm, no answer), colours are chosen for the ones
// xterm shows: yellow is its yellow (33), not the green (32) that a VGA
// brown for colour 3 would make it.
TEST(TerminalHost, EightColoursAsXtermShowsThem) {
    TerminalEnvironment xterm = modernTerminal();
    xterm.term = "xterm";
    xterm.colorterm = "";
    OpenHost open(xterm, "\x1b[?62;c");
    EXPECT_NE(open.terminal.output().find("\x1b]4;3;?\x1b\\"), std::string::npos) << "the colours asked";
    open.screen.setTextColour(14);
    open.screen.printLine("Hi");
    EXPECT_EQ(open.host->pollKey(), "");
    const std::string frame = open.terminal.output();
    EXPECT_NE(frame.find("\x1b[33;40mHi"), std::string::npos) << frame;
}

// A terminal that answers what it shows for its basic colours gets them
// chosen for those: with the VGA's brown for 3, brown is 3.
TEST(TerminalHost, BasicColoursAsTheTerminalSaysItShowsThem) {
    TerminalEnvironment xterm = modernTerminal();
    xterm.term = "xterm";
    xterm.colorterm = "";
    OpenHost open(xterm, "\x1b]4;3;rgb:aaaa/5555/0000\x07\x1b[?62;c");
    open.terminal.output();
    open.screen.setTextColour(6);
    open.screen.printLine("Hi");
    EXPECT_EQ(open.host->pollKey(), "");
    const std::string frame = open.terminal.output();
    EXPECT_NE(frame.find("\x1b[33;40mHi"), std::string::npos) << frame;
}

// The cursor and line wrap are given back as the terminal said they were,
// and on where it said nothing. Mouse reporting that an earlier program
// left on is turned off before the pointer's own (button events in the SGR
// encoding), and the reports that came meanwhile are no keys; at the end
// every kind is off.
TEST(TerminalHost, ModesGivenBackAsFoundAndThePointerReportedOnlyWhileItRuns) {
    const struct {
        const char* what;
        std::string answers;
        std::string cursor, wrap;  // the modes written at the end
    } cases[] = {
        {"hidden and not wrapping", "\x1b[?25;2$y\x1b[?7;2$y\x1b[?62;c", "\x1b[?25l", "\x1b[?7l"},
        {"shown and wrapping", "\x1b[?25;1$y\x1b[?7;1$y\x1b[?62;c", "\x1b[?25h", "\x1b[?7h"},
        {"no answer about them", "\x1b[?62;c", "\x1b[?25h", "\x1b[?7h"},
    };
    for (const auto& c : cases) {
        OpenHost open(modernTerminal(), c.answers);
        const std::string entered = open.terminal.output();
        const std::size_t pointerOn = entered.find("\x1b[?1002h\x1b[?1006h");
        ASSERT_NE(pointerOn, std::string::npos) << c.what << ": no button events in SGR";
        for (const char* mode : {"\x1b[?1000l", "\x1b[?1003l", "\x1b[?1005l", "\x1b[?1015l", "\x1b[?1016l"})
            EXPECT_LT(entered.find(mode), pointerOn) << c.what << ": mouse mode left on";
        open.terminal.type("\x1b[M #%\x1b[<0;3;4M\x1b[<0;3;4mx");
        EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{"x"}) << c.what;
        open.host->restoreTextMode();
        const std::string left = open.terminal.output();
        EXPECT_NE(left.find(c.cursor), std::string::npos) << c.what;
        EXPECT_NE(left.find(c.wrap), std::string::npos) << c.what;
        for (const char* mode : {"\x1b[?1000l", "\x1b[?1002l", "\x1b[?1006l"})
            EXPECT_NE(left.find(mode), std::string::npos) << c.what << ": mouse off at the end too";
    }
}

// Where the terminal has the kitty keyboard protocol (its answer says so),
// Escape is CSI 27 u, and a lone ESC only ever starts a sequence.
TEST(TerminalHost, WithTheKeyboardProtocolALoneEscWaitsLonger) {
    OpenHost open(modernTerminal(), "\x1b[?1u\x1b[?62;c");
    open.terminal.type("\x1b[27u");
    EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{"\x1b"});
    open.terminal.type("\x1b");
    std::thread link([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        open.terminal.type("[C");
    });
    EXPECT_EQ(open.pollKeys(1), std::vector<KeyText>{extendedKey(scan::kRight)});
    link.join();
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

// The program's state as the hand reads it: editing, the cursor at the
// first cell of a blank board, nothing copied.
BoardHandling editingAtTheFirstCell() {
    BoardHandling handling;
    handling.view = [] {
        ViewedBoard board;
        board.stage = RunStage::editing;
        board.cursor = {1, 1};
        return board;
    };
    return handling;
}

// The keys a click types: the cursor from the first cell to the one under
// the pointer, in the order the bytes came among the keys typed; none off
// the board. A report split across reads is one.
TEST(TerminalHost, AClickOnTheCentredDrawingMovesToItsBoardCell) {
    const KeyText right = extendedKey(scan::kRight);
    const KeyText down = extendedKey(scan::kDown);
    const struct {
        const char* what;
        unsigned short columns, rows;
        std::vector<std::string> bytes;  // written one after the other
        std::vector<KeyText> keys;
    } cases[] = {
        {"80 x 30: the drawing from row 3, column 21",
         80,
         30,
         {"x\x1b[<0;23;4M\x1b[<0;23;4mz"},
         {"x", right, right, down, "z"}},
        {"split across reads",
         80,
         30,
         {"\x1b[<0;2", "3;4M\x1b[", "<0;23;4m", "z"},
         {right, right, down, "z"}},
        {"80 x 24: from row 1", 80, 24, {"\x1b[<0;22;3M\x1b[<0;22;3mz"}, {right, down, down, "z"}},
        {"row 24 of the screen", 80, 30, {"\x1b[<0;23;26M\x1b[<0;23;26mz"}, {"z"}},
        {"the margin", 80, 30, {"\x1b[<0;20;4M\x1b[<0;20;4mz"}, {"z"}},
        {"the wheel", 80, 30, {"\x1b[<64;23;4M\x1b[<64;23;4mz"}, {"z"}},
        {"too small for the board: the request shows", 40, 20, {"\x1b[<0;1;2M\x1b[<0;1;2mz"}, {}},
    };
    for (const auto& c : cases) {
        OpenHost open;
        open.host->handleBoard(editingAtTheFirstCell());
        open.terminal.resize(c.columns, c.rows);
        raise(SIGWINCH);
        EXPECT_EQ(open.host->pollKey(), "") << c.what;
        std::vector<KeyText> keys;
        for (const std::string& bytes : c.bytes) {
            open.terminal.type(bytes);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (KeyText key = open.host->pollKey(); !key.empty()) keys.push_back(key);
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(c.keys.empty() ? 300 : 2000);
        while ((keys.empty() || keys.back() != "z") && Clock::now() < deadline) {
            KeyText key = open.host->pollKey();
            if (!key.empty()) keys.push_back(key);
        }
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

// A terminal that keeps reporting the pointer in pixels (it says so when
// asked) has its reports taken in pixels, with the cells' size it gives;
// where it gives none, the pointer does nothing.
TEST(TerminalHost, PointerReportsInPixelsWhereTheTerminalKeepsThem) {
    for (const bool pixelsKnown : {true, false}) {
        OpenHost open(modernTerminal(), "\x1b[?1016;1$y\x1b[?62;c");
        open.host->handleBoard(editingAtTheFirstCell());
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 30;
        size.ws_xpixel = pixelsKnown ? 800 : 0;
        size.ws_ypixel = pixelsKnown ? 600 : 0;
        ASSERT_EQ(ioctl(open.terminal.master(), TIOCSWINSZ, &size), 0);
        EXPECT_EQ(open.host->pollKey(), "") << "the drawing shown first";
        // Cells of 10 x 20 pixels: pixel 225, 65 is cell 23, 4, the board's 3, 2.
        open.terminal.type("\x1b[<0;225;65M\x1b[<0;225;65mz");
        const std::vector<KeyText> expected =
            !pixelsKnown ? std::vector<KeyText>{"z"}
                         : std::vector<KeyText>{extendedKey(scan::kRight), extendedKey(scan::kRight),
                                                extendedKey(scan::kDown), "z"};
        EXPECT_EQ(open.pollKeys(expected.size()), expected) << (pixelsKnown ? "pixels known" : "unknown");
    }
}

// In a terminal too small for the screen no key acts unseen: keys wait
// until it is large enough and the screen is shown again.
TEST(TerminalHost, KeysWaitWhileTheTerminalIsTooSmall) {
    OpenHost open;
    EXPECT_EQ(open.host->pollKey(), "");
    open.terminal.resize(30, 20);
    // The kernel signals the terminal's foreground processes, which the test is not.
    raise(SIGWINCH);
    EXPECT_EQ(open.host->pollKey(), "");
    EXPECT_NE(open.terminal.output().find("Please enlarge the terminal to"), std::string::npos);
    open.terminal.type("Xa");
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < until)
        ASSERT_EQ(open.host->pollKey(), "") << "a key acted with nothing on the screen";
    open.screen.printLine("Hi");
    open.terminal.resize(80, 24);
    raise(SIGWINCH);
    EXPECT_EQ(open.host->pollKey(), "X");
    EXPECT_NE(open.terminal.output().find("Hi"), std::string::npos) << "shown before the first key";
    EXPECT_EQ(open.pollKeys(1), (std::vector<KeyText>{"a"}));
}

// Escape three times, as the request says, ends the run unseen. Escape
// comes in the kitty keyboard protocol's form, which needs no pause.
TEST(TerminalHost, EscapeThreeTimesQuitsWhileTheTerminalIsTooSmall) {
    const std::string escape = "\x1b[27u";
    OpenHost open;
    EXPECT_EQ(open.host->pollKey(), "");
    open.terminal.resize(10, 3);
    raise(SIGWINCH);
    EXPECT_EQ(open.host->pollKey(), "");
    // Two Escapes and a key start the count again.
    open.terminal.type("X" + escape + escape + "a" + escape + escape);
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < until)
        ASSERT_EQ(open.host->pollKey(), "");
    open.terminal.type(escape);
    try {
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < deadline)
            EXPECT_EQ(open.host->pollKey(), "");
        ADD_FAILURE() << "the run went on";
    } catch (const RunStopped& stopped) {
        EXPECT_EQ(stopped.exitStatus(), 0);
    }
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

// A terminal that takes no output (a stopped tmux pane, or after XOFF): a
// stop signal all the same ends the start, and the terminal is given back
// once it takes output again.
TEST(TerminalHost, AStopSignalEndsAStartThatTheTerminalTakesNoOutputFrom) {
    PseudoTerminal terminal;
    termios before{};
    tcgetattr(terminal.slave(), &before);
    std::string whyNot;
    const auto host = makeTerminalHostOn(terminal.slave(), terminal.slave(), modernTerminal(), whyNot);
    ASSERT_NE(host, nullptr) << whyNot;
    ASSERT_EQ(tcflow(terminal.slave(), TCOOFF), 0);
    // SIGINT at the starting thread, again and again once the host handles
    // it, until the start ends; output again after ten seconds at most.
    std::atomic<bool> ended = false;
    const pthread_t starting = pthread_self();
    std::thread stopper([&] {
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        while (!ended && Clock::now() < giveUp) {
            struct sigaction handling {};
            sigaction(SIGINT, nullptr, &handling);
            if (handling.sa_handler != SIG_DFL) pthread_kill(starting, SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        tcflow(terminal.slave(), TCOON);
    });
    Screen screen;
    screen.enterGraphicsMode();
    int status = -1;
    try {
        host->openDisplay(screen);
    } catch (const RunStopped& stopped) {
        status = stopped.exitStatus();
    }
    ended = true;
    stopper.join();
    EXPECT_EQ(status, 128 + SIGINT);
    host->restoreTextMode();
    termios after{};
    tcgetattr(terminal.slave(), &after);
    EXPECT_TRUE(sameModes(after, before));
    EXPECT_NE(terminal.output().rfind("\x1b[?1049l"), std::string::npos) << "back to the user's screen";
}

// Polls until the run stops, for two seconds at most; its exit status, or
// -1 when it went on.
int pollUntilStopped(Host& host) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    try {
        while (Clock::now() < deadline)
            host.pollKey();
    } catch (const RunStopped& stopped) {
        return stopped.exitStatus();
    }
    return -1;
}

// The terminal closed: whether the hangup signal or the end of input comes
// first, the run ends as a hangup.
TEST(TerminalHost, TheEndOfInputIsAHangup) {
    OpenHost open;
    open.terminal.closeMaster();
    EXPECT_EQ(pollUntilStopped(*open.host), 128 + SIGHUP);
    open.host->restoreTextMode();
}

TEST(TerminalHost, StandardInputClosedDuringTheRunStillGivesTheModesBack) {
    PseudoTerminal terminal;
    termios before{};
    tcgetattr(terminal.slave(), &before);
    const int input = dup(terminal.slave());
    std::string whyNot;
    const auto host = makeTerminalHostOn(input, terminal.slave(), modernTerminal(), whyNot);
    ASSERT_NE(host, nullptr) << whyNot;
    Screen screen;
    screen.enterGraphicsMode();
    host->openDisplay(screen);
    close(input);  // as the program's standard input closed under it
    EXPECT_EQ(pollUntilStopped(*host), 128 + SIGHUP);
    host->restoreTextMode();
    termios after{};
    tcgetattr(terminal.slave(), &after);
    EXPECT_TRUE(sameModes(after, before));
}

// Signals that end a process by default: the terminal is given back, then
// the process ends as that signal would end it. In a child process of the
// test's own.
TEST(TerminalHost, FatalSignalsGiveTheTerminalBackThenEndTheProcess) {
    for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGPROF}) {
        PseudoTerminal terminal;
        termios before{};
        tcgetattr(terminal.slave(), &before);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string whyNot;
            auto host = makeTerminalHostOn(terminal.slave(), terminal.slave(), modernTerminal(), whyNot);
            Screen screen;
            screen.enterGraphicsMode();
            if (host) host->openDisplay(screen);
            raise(signal);
            _exit(100);  // the signal did not end the process
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal) << ": " << status;
        termios after{};
        tcgetattr(terminal.slave(), &after);
        EXPECT_TRUE(sameModes(after, before)) << strsignal(signal);
        const std::string output = terminal.output();
        const auto left = output.rfind("\x1b[?1049l");
        EXPECT_NE(left, std::string::npos) << strsignal(signal);
        EXPECT_GT(left, output.rfind("\x1b[?1049h")) << strsignal(signal);
        EXPECT_NE(output.find("\x1b[<u"), std::string::npos) << "the keyboard protocol popped";
    }
}

// The whole program on the terminal host, in a child process on a
// pseudo-terminal of the test's own, as a user runs it.
class ProgramOnATerminal {
public:
    ProgramOnATerminal() {
        tcgetattr(terminal_.slave(), &modesBefore_);
        const pid_t test = getpid();
        child_ = fork();
        if (child_ < 0) ADD_FAILURE() << "fork failed";
        if (child_ != 0) return;
        // Ends with the test, also when a sanitizer or a crash ends it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != test) _exit(100);
        std::string whyNot;
        const auto host = makeTerminalHostOn(terminal_.slave(), terminal_.slave(), modernTerminal(), whyNot);
        _exit(host ? runProgram(*host) : 100);
    }
    ~ProgramOnATerminal() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }
    ProgramOnATerminal(const ProgramOnATerminal&) = delete;
    ProgramOnATerminal& operator=(const ProgramOnATerminal&) = delete;

    PseudoTerminal& terminal() { return terminal_; }
    pid_t pid() const { return child_; }

    // Reads the output until it holds `text`, for ten seconds at most.
    bool readUntil(const std::string& text) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (output_.find(text) == std::string::npos && Clock::now() < deadline)
            output_ += terminal_.output();
        return output_.find(text) != std::string::npos;
    }
    const std::string& output() const { return output_; }

    // The exit status once the program ended, reading its output meanwhile
    // so that it never waits to write; a death by signal N gives -N.
    std::optional<int> waitForEnd() {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(child_, &status, WNOHANG) == child_) {
                child_ = -1;
                output_ += terminal_.output();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            output_ += terminal_.output();
        }
        return std::nullopt;
    }

    bool modesGivenBack() const {
        termios modes{};
        tcgetattr(terminal_.slave(), &modes);
        return sameModes(modes, modesBefore_);
    }

private:
    PseudoTerminal terminal_;
    termios modesBefore_{};
    pid_t child_ = -1;
    std::string output_;
};

// Sent from outside while the title screen shows, each stop signal ends
// the run with 128 + its number and the terminal given back.
TEST(TerminalHost, StopSignalsFromOutsideEndTheRunWithTheirStatus) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ProgramOnATerminal program;
        ASSERT_TRUE(program.readUntil("CONTINUE")) << strsignal(signal) << ": no title screen";
        kill(program.pid(), signal);
        const std::optional<int> status = program.waitForEnd();
        ASSERT_TRUE(status.has_value()) << strsignal(signal) << ": the run went on";
        EXPECT_EQ(*status, 128 + signal)
            << strsignal(signal) << (*status < 0 ? ": the host let it kill the process" : "");
        EXPECT_TRUE(program.modesGivenBack()) << strsignal(signal);
        const auto left = program.output().rfind("\x1b[?1049l");
        EXPECT_NE(left, std::string::npos) << strsignal(signal) << ": back to the user's screen";
        EXPECT_GT(left, program.output().rfind("\x1b[?1049h")) << strsignal(signal);
    }
}

// The title screen's block blinks at every half-second boundary: each
// boundary's frame must reach the terminal soon after it. A busy machine
// may make a few late, so it is the late ones that are counted, against a
// bound far above the usual lag of a millisecond or two.
TEST(TerminalHost, TheBlinkReachesTheTerminalOnTime) {
    constexpr std::int64_t kHalfSecond = 500'000'000;
    constexpr std::int64_t kLate = 150'000'000;
    constexpr int kBoundaries = 8;
    const auto realNanoseconds = [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    };
    ProgramOnATerminal program;
    ASSERT_TRUE(program.readUntil("CONTINUE")) << "no title screen";
    program.terminal().output();
    // Each boundary from the next on: how long after it the first output came.
    const std::int64_t first = (realNanoseconds() / kHalfSecond + 1) * kHalfSecond;
    const std::int64_t end = first + kBoundaries * kHalfSecond;
    std::vector<std::int64_t> lag(kBoundaries, -1);
    while (realNanoseconds() < end) {
        pollfd ready{program.terminal().master(), POLLIN, 0};
        if (poll(&ready, 1, 10) <= 0) continue;
        const std::int64_t now = realNanoseconds();
        // The poll may end past the last half second: that frame is the
        // next boundary's, which is not counted.
        if (program.terminal().output().empty() || now < first || now >= end) continue;
        const std::int64_t boundary = (now - first) / kHalfSecond;
        if (lag[static_cast<std::size_t>(boundary)] < 0)
            lag[static_cast<std::size_t>(boundary)] = (now - first) % kHalfSecond;
    }
    int late = 0;
    std::string lags;
    for (const std::int64_t each : lag) {
        late += each < 0 || each > kLate ? 1 : 0;
        lags += (each < 0 ? std::string("none") : std::to_string(each / 1'000'000) + " ms") + " ";
    }
    EXPECT_LE(late, kBoundaries / 4) << "frames late after the half-second boundaries: " << lags;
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
    void handleBoard(const BoardHandling& handling) override { terminal_.handleBoard(handling); }

private:
    Host& terminal_;
    int polls_ = 0;
};

TEST(TerminalHost, AFailureGivesTheTerminalBackBeforeTheErrorLine) {
    PseudoTerminal terminal;
    std::string whyNot;
    const auto host = makeTerminalHostOn(terminal.slave(), terminal.slave(), modernTerminal(), whyNot);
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
