#include "platform/hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gestures/board_words.h"
#include "platform/gestures/editor_hand.h"
#include "platform/gestures/pickers.h"
#include "platform/gestures/pointer_stroke.h"
#include "platform/hosts/posix/desktop_keeping.h"
#include "platform/hosts/posix/host_signals.h"
#include "platform/hosts/posix/local_clock.h"
#include "platform/hosts/posix/picture_saving.h"
#include "platform/hosts/terminal/held_key.h"
#include "platform/hosts/terminal/picker_cells.h"
#include "platform/hosts/terminal/pointer_events.h"
#include "platform/hosts/terminal/raw_mode.h"
#include "platform/hosts/terminal/terminal_drawing.h"
#include "platform/hosts/terminal/terminal_keys.h"
#include "platform/hosts/terminal/terminal_modes.h"
#include "platform/hosts/terminal/terminal_queries.h"
#include "platform/hosts/terminal/terminal_traits.h"
#include "platform/hosts/terminal/timed_key_decoder.h"
#include "platform/input_queue.h"
#include "platform/program_identity.h"
#include "platform/screen/frame_tracker.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

// Woken this long after a half-second boundary, the clock shows the new half.
constexpr std::chrono::microseconds kBoundaryMargin{200};
constexpr std::size_t kReadBytes = 4096;
// The longest the start waits for the terminal's answers; most answer
// within a millisecond, and all of them at once. Those that come later (over
// a slow link) change the drawing then.
constexpr std::chrono::milliseconds kAnswerWait{100};

// The host's own keys are in terminal_keys.h: Ctrl+S saves a picture,
// Ctrl+O brings back the last kept board, Ctrl+U undoes, Ctrl+Y redoes,
// Ctrl+P opens the pickers, Ctrl+D says the board in words on or off, and
// Ctrl+L repaints the terminal (and is the program's key too).
//
// The pointer: the main button clicks and paints, the second copies, over
// the board's cells as the centred drawing shows them. While the pickers
// are open, a press on one of their items takes it and a press elsewhere
// closes them and acts as it would without them; keys go to them alone,
// those typed after Ctrl+P and before they opened too.

constexpr std::string_view kEscapeKey = "\x1b";
// Escape from the title, the board and the farewell screen ends the program.
constexpr int kEscapesToQuit = 3;

constexpr SignalHandling kSignals[] = {
    // Stopping the run from outside: exit 128 + the signal.
    {SIGINT, SignalRole::stop},
    {SIGTERM, SignalRole::stop},
    {SIGHUP, SignalRole::stop},
    {SIGQUIT, SignalRole::stop},
    // Ending the process as they would without the host, the terminal given
    // back first.
    {SIGUSR1, SignalRole::fatal},
    {SIGUSR2, SignalRole::fatal},
    {SIGALRM, SignalRole::fatal},
    {SIGVTALRM, SignalRole::fatal},
    {SIGXCPU, SignalRole::fatal},
    {SIGXFSZ, SignalRole::fatal},
    {SIGPROF, SignalRole::fatal},
    // Resizing, suspending (Ctrl+Z is a key: only from outside) and going on.
    {SIGWINCH, SignalRole::notice},
    {SIGTSTP, SignalRole::notice},
    {SIGCONT, SignalRole::notice},
    // A crash: the terminal back as far as a handler can, then the crash.
    {SIGSEGV, SignalRole::fault},
    {SIGABRT, SignalRole::fault},
    {SIGBUS, SignalRole::fault},
    {SIGFPE, SignalRole::fault},
    {SIGILL, SignalRole::fault},
};

// Room for the bytes that give the terminal back, which are about 150.
constexpr std::size_t kLeaveBytes = 512;

// What the signal handlers' restore hook needs: plain data that a handler
// may touch, with no locks and no allocation.
struct RawTerminal {
    volatile sig_atomic_t rawMode = 0;
    int modesFd = -1;
    int outputFd = -1;
    termios savedModes{};
    // The bytes that give the terminal back, which change as its answers
    // come: in two buffers, so that a handler reads the one `leaving` names
    // while the other is written.
    std::array<std::array<char, kLeaveBytes>, 2> leave{};
    std::array<std::size_t, 2> leaveLength{};
    volatile sig_atomic_t leaving = 0;
};
RawTerminal g_raw;
bool g_hostOpen = false;  // one terminal host at a time owns the handlers

void setLeaveSequence(std::string_view bytes) {
    const int next = 1 - g_raw.leaving;
    const std::size_t length = std::min(bytes.size(), kLeaveBytes);
    std::copy_n(bytes.data(), length, g_raw.leave[static_cast<std::size_t>(next)].data());
    g_raw.leaveLength[static_cast<std::size_t>(next)] = length;
    std::atomic_signal_fence(std::memory_order_release);
    g_raw.leaving = next;
}

std::string_view leaveBytes() {
    const auto at = static_cast<std::size_t>(g_raw.leaving);
    return {g_raw.leave[at].data(), g_raw.leaveLength[at]};
}

// Gives the terminal back with what a handler may call.
void restoreTerminalInHandler() {
    if (g_raw.rawMode == 0) return;
    const std::string_view bytes = leaveBytes();
    if (write(g_raw.outputFd, bytes.data(), bytes.size()) < 0) {
    }
    tcsetattr(g_raw.modesFd, TCSANOW, &g_raw.savedModes);
}

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

using Clock = std::chrono::steady_clock;

class TerminalHost final : public Host {
public:
    TerminalHost(int inputFd, int outputFd, TerminalEnvironment environment, const TerminfoTraits& terminfo,
                 const termios& modes)
        : inputFd_(inputFd),
          outputFd_(outputFd),
          environment_(std::move(environment)),
          takesThePointer_(takesThePointer(environment_)),
          terminfo_(terminfo),
          savedModes_(modes) {}
    ~TerminalHost() override { restoreTextMode(); }

    void openDisplay(const Screen& screen) override;
    KeyText pollKey() override;
    float clockSeconds() override;
    void restoreTextMode() override;
    void handleBoard(const BoardHandling& handling) override;

private:
    void showNotice(Notice notice);
    void endNotice();
    void enterRawMode();
    void enterTerminal();
    void leaveTerminal();
    void handleSignals();
    void updateTerminalSize();
    void repaintAll();
    void present();
    int stopSignal() const { return signals_ ? signals_->stopSignal() : 0; }
    void writeAll(std::string_view bytes);
    [[noreturn]] void inputEnded();
    std::chrono::nanoseconds waitUntilBoundaryOrEscape() const;
    bool inputWaiting() const;
    void waitForInput(std::chrono::nanoseconds timeout);
    void readInput();
    void decideKeysIfDue();
    void endNoticeIfDue();
    void takeDecoded();
    void applyAnswers();
    // A key as it came, in typing order.
    void takeKey(KeyText key);
    // Where a key that is no held key goes: the pickers, the host or the program.
    void routeKey(KeyText key);
    void pickersKey(const KeyText& key);
    void showPickers();
    void handOnPointer(const MouseReport& report);
    std::optional<CellPixels> cellPixels() const;
    void showWords();
    void perform(HostAction action);

    const int inputFd_;
    const int outputFd_;
    const TerminalEnvironment environment_;
    const bool takesThePointer_;  // see takesThePointer
    const TerminfoTraits terminfo_;
    const termios savedModes_;
    TerminalAnswers answers_;
    bool open_ = false;
    const Screen* screen_ = nullptr;
    std::optional<TerminalDrawing> drawing_;
    FrameTracker tracker_;
    TimedKeyDecoder keys_;
    DecodedInput decoded_;
    InputQueue queue_;
    std::optional<HostSignals> signals_;
    // The terminal's modes are set and given back through a descriptor of
    // its own, which the program's closing of standard input leaves open.
    int modesFd_ = -1;
    HeldKey saveKey_;
    PictureSaver pictureSaver_;
    NoticeTimer noticeTimer_;
    HeldKey bringBackKey_;
    BoardKeeping keeping_;
    EditorHand hand_;
    CursorView cursorView_;
    PointerStroke stroke_;
    Pickers pickers_;
    // Keys typed after Ctrl+P while its turn has not come: the pickers'.
    std::optional<std::vector<KeyText>> keysForPickers_;
    bool pointerHeld_ = false;  // the main button, between its press and release
    bool boardInWords_ = false;
    // A key or gesture since the board in words was last said.
    bool wordsDue_ = false;
    std::vector<std::string> noticesShown_;  // their whole texts, for standard error at the end
    // Whether the last frame showed the screen, not the request for room.
    bool screenShown_ = false;
    int escapesWhileHidden_ = 0;
};

void TerminalHost::openDisplay(const Screen& screen) {
    if (open_ || g_hostOpen) throw HostError("the terminal is already in use by this program");
    screen_ = &screen;
    modesFd_ = fcntl(inputFd_, F_DUPFD_CLOEXEC, 3);
    if (modesFd_ < 0) throw HostError(systemError("cannot hold on to the terminal"));
    g_raw = {};
    g_raw.modesFd = modesFd_;
    g_raw.outputFd = outputFd_;
    g_raw.savedModes = savedModes_;
    try {
        // Interrupted writes fail, so that a stop is noticed while the
        // terminal takes no output.
        signals_.emplace(kSignals, HostSignalOptions{restoreTerminalInHandler, true});
    } catch (const std::exception& error) {
        close(modesFd_);
        modesFd_ = -1;
        throw HostError(std::string("cannot handle signals: ") + error.what());
    }
    g_hostOpen = true;
    open_ = true;
    setLeaveSequence(leaveSequence({}));
    enterRawMode();
    writeAll(enterSequence(takesThePointer_));
    // Written as every other output is, so that a stop ends the start also
    // while the terminal takes no output. The answers that come too late
    // are read as replies all the same, never as keys.
    writeAll(startupQueries());
    answers_ = readAnswers(inputFd_, kAnswerWait, keys_, decoded_.keys);
    const TerminalLook look = chooseLook(environment_, terminfo_, answers_);
    drawing_.emplace(screen.palette(), look.depth, look.characters);
    applyAnswers();
    repaintAll();
    updateTerminalSize();
    if (const auto notice = keeping_.startNotice()) showNotice(*notice);
    takeDecoded();
}

void TerminalHost::handleBoard(const BoardHandling& handling) {
    hand_.start(handling);
    const std::string news =
        takesThePointer_ ? "New: paint with the mouse; Ctrl+P picks, " : "New: Ctrl+P picks, ";
    keeping_.start(handling, desktopKeepingPlace(), hand_,
                   {"terminal", news + "Ctrl+U undoes, Ctrl+Y redoes"});
    cursorView_ = handling.cursorView;
    boardInWords_ = handling.boardInWords;
}

void TerminalHost::restoreTextMode() {
    if (!open_) return;
    leaveTerminal();
    // The terminal's rows may have cut them short, and they went after a
    // while: here they stay to be read whole.
    for (const std::string& text : noticesShown_)
        std::fprintf(stderr, "%s: %s\n", identity::kCommand.data(), shownName(text).c_str());
    noticesShown_.clear();
    reportLastKeep(keeping_.finish());
    signals_.reset();
    close(modesFd_);
    modesFd_ = -1;
    g_hostOpen = false;
    open_ = false;
}

void TerminalHost::enterRawMode() {
    const termios raw = rawModesOf(savedModes_);
    // Continued in the background, the process waits here (SIGTTOU) until
    // it has the terminal again, and the signal that continues it interrupts.
    while (tcsetattr(modesFd_, TCSANOW, &raw) != 0) {
        if (errno != EINTR) throw HostError(systemError("cannot set the terminal's modes"));
        if (const int signal = stopSignal(); signal != 0) throw RunStopped(128 + signal);
    }
    g_raw.rawMode = 1;
}

void TerminalHost::enterTerminal() {
    enterRawMode();
    writeAll(enterSequence(takesThePointer_));
    repaintAll();
}

void TerminalHost::leaveTerminal() {
    if (g_raw.rawMode == 0) return;
    // Errors are of no use here: the terminal may be gone already. A
    // terminal that takes no output is given up on at a further stop signal.
    const int stopSignalsBefore = signals_->stopSignalCount();
    std::string_view rest = leaveBytes();
    while (!rest.empty()) {
        const ssize_t written = write(outputFd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR && signals_->stopSignalCount() == stopSignalsBefore) continue;
        if (written <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // Keys typed after the last one the program took are not the shell's.
    tcsetattr(modesFd_, TCSAFLUSH, &savedModes_);
    g_raw.rawMode = 0;
}

void TerminalHost::handleSignals() {
    if (const int signal = stopSignal(); signal != 0) throw RunStopped(128 + signal);
    bool resized = signals_->takeNotice(SIGWINCH);
    if (signals_->takeNotice(SIGTSTP)) {
        leaveTerminal();
        // Stopped by the signal itself, so that the shell tells which one;
        // going on after SIGCONT.
        signals_->actByDefault(SIGTSTP);
        enterTerminal();
        signals_->takeNotice(SIGCONT);
        resized = true;
    }
    if (signals_->takeNotice(SIGCONT)) {
        // Stopped from outside and continued: the shell may have set its own
        // modes meanwhile and drawn on the screen.
        enterRawMode();
        writeAll(resumeSequence(takesThePointer_));
        repaintAll();
        resized = true;
    }
    if (resized) updateTerminalSize();
}

void TerminalHost::updateTerminalSize() {
    winsize size{};
    if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        drawing_->setTerminalSize(size.ws_col, size.ws_row);
    } else if (answers_.columns && answers_.rows) {
        // A serial line, say, that knows no size: the terminal told it.
        drawing_->setTerminalSize(*answers_.columns, *answers_.rows);
    } else {
        drawing_->setTerminalSize(80, 24);
    }
    // A new size moves the drawing or asks for a larger terminal.
    tracker_.forceRepaint();
}

void TerminalHost::repaintAll() {
    drawing_->repaintAll();
    tracker_.forceRepaint();
}

void TerminalHost::present() {
    if (!tracker_.mustPresent(*screen_) && !drawing_->noticePending() && !drawing_->wordsOrPanelPending())
        return;
    const std::string bytes = drawing_->frame(screen_->pixels());
    screenShown_ = drawing_->showsScreen();
    // Pickers that cannot be seen take no keys: those wait with the others.
    if (!screenShown_ && pickers_.isOpen()) {
        pickers_.close();
        drawing_->closePanel();
    }
    tracker_.presented(*screen_);
    if (!bytes.empty()) writeAll(bytes);
}

void TerminalHost::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(outputFd_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) {
            if (const int signal = stopSignal(); signal != 0) throw RunStopped(128 + signal);
            continue;
        }
        if (written < 0 && (errno == EIO || errno == EPIPE || errno == ENXIO)) inputEnded();
        throw HostError(systemError("cannot write to the terminal"));
    }
}

void TerminalHost::inputEnded() {
    // The end of input from a terminal in raw mode is its hangup, whether or
    // not the hangup signal came first; a stop signal before it wins.
    const int signal = stopSignal();
    throw RunStopped(128 + (signal != 0 ? signal : SIGHUP));
}

KeyText TerminalHost::pollKey() {
    if (!open_) return {};
    handleSignals();
    if (!pointerHeld_ && queue_.empty()) keeping_.endDrag();
    if (const auto failure = keeping_.keepIfDue()) showNotice(*failure);
    decideKeysIfDue();
    endNoticeIfDue();
    if (queue_.empty()) waitForInput(std::chrono::nanoseconds::zero());
    // While the terminal is too small for the screen, keys wait in the queue
    // (none acts unseen) until it is large enough and the screen is shown.
    if (queue_.empty() || !screenShown_) {
        // Said once the program has taken what was typed, not after each of
        // a gesture's keys.
        if (queue_.empty() && wordsDue_) showWords();
        present();
        const bool shown = screenShown_;
        if (queue_.empty() || !shown) {
            waitForInput(waitUntilBoundaryOrEscape());
            handleSignals();
            decideKeysIfDue();
        }
        if (!shown) return {};
    }
    // A save waits its turn behind the keys typed before it, which the
    // program has drawn by the time it polls again.
    KeyText key = hand_.takeKey(queue_, [this](HostAction action) { perform(action); });
    if (!key.empty()) wordsDue_ = true;
    // The title's notice goes with the title.
    if (keeping_.recordKeyAndTypeOpenedBoard(key, queue_) && noticeTimer_.titleGone()) endNotice();
    return key;
}

void TerminalHost::perform(HostAction action) {
    switch (action) {
        case HostAction::saveScreen:
            showNotice(pictureSaver_.save(*screen_, keeping_.board()).notice());
            break;
        case HostAction::bringBackBoard:
            // The pickers would mark the value of a cell that is no more.
            if (pickers_.isOpen()) {
                pickers_.close();
                showPickers();
            }
            showNotice(keeping_.bringBack(queue_));
            break;
        case HostAction::typeOpenedBoard: showNotice(keeping_.typeOpenedBoard(queue_)); break;
        case HostAction::openPickers: {
            // They open only while the editor waits for a key; where they
            // do not, the keys typed after Ctrl+P are the program's.
            const std::optional<BoardCell> cell = hand_.currentCell();
            pickers_.cycle(cell);
            if (!cell) showNotice(Notice{std::string(kPickersOnlyInEditor)});
            showPickers();
            std::vector<KeyText> typedMeanwhile = keysForPickers_.value_or(std::vector<KeyText>{});
            keysForPickers_.reset();
            for (KeyText& key : typedMeanwhile)
                routeKey(std::move(key));
            break;
        }
        case HostAction::toggleBoardInWords: {
            boardInWords_ = !boardInWords_;
            // The line itself comes after the next key, so that the notice is
            // read first where the two share a row.
            if (!boardInWords_) drawing_->clearWords();
            showNotice(Notice{boardInWordsSwitched(boardInWords_)});
            break;
        }
        // Undo and redo are the hand's; a terminal has no full screen.
        case HostAction::toggleFullscreen:
        case HostAction::undo:
        case HostAction::redo: break;
    }
}

void TerminalHost::showWords() {
    wordsDue_ = false;
    if (!boardInWords_) return;
    if (pickers_.isOpen()) {
        drawing_->showWords(pickInWords({pickers_.kind(), pickers_.chosen()}));
        return;
    }
    const CursorCell now = cursorView_ ? cursorView_() : CursorCell{};
    if (now.stage != RunStage::editing) {
        drawing_->clearWords();
        return;
    }
    drawing_->showWords(cellInWords(now.cursor, now.cell));
}

void TerminalHost::showPickers() {
    wordsDue_ = true;
    if (!pickers_.isOpen()) {
        drawing_->closePanel();
        return;
    }
    const int cursorColumn = cursorView_ ? cursorView_().cursor.column : 1;
    drawing_->showPanel(pickerCells(pickers_.picture()), kPickerColumns, cursorColumn);
}

void TerminalHost::pickersKey(const KeyText& key) {
    if (key == kPickersKey) {
        pickers_.cycle(hand_.currentCell());
    } else if (const auto pick = pickers_.press(key)) {
        queue_.pushGesture(*pick);
    }
    showPickers();
}

// Cleared at the first wake after it is due: the next half second.
void TerminalHost::showNotice(Notice notice) {
    noticeTimer_.show(notice, Clock::now());
    if (noticesShown_.empty() || noticesShown_.back() != notice.text())
        noticesShown_.push_back(notice.text());
    drawing_->showNotice(std::move(notice));
}

void TerminalHost::endNotice() {
    noticeTimer_.ended();
    drawing_->clearNotice();
}

void TerminalHost::endNoticeIfDue() {
    if (noticeTimer_.due(Clock::now())) endNotice();
}

std::chrono::nanoseconds TerminalHost::waitUntilBoundaryOrEscape() const {
    std::chrono::nanoseconds wait = std::chrono::nanoseconds(nanosecondsToNextHalfSecond()) + kBoundaryMargin;
    if (const auto keepDue = keeping_.keepDue())
        wait = std::clamp<std::chrono::nanoseconds>(*keepDue - Clock::now(), std::chrono::nanoseconds::zero(),
                                                    wait);
    const auto due = keys_.decisionDue();
    if (!due) return wait;
    return std::clamp<std::chrono::nanoseconds>(*due - Clock::now(), std::chrono::nanoseconds::zero(), wait);
}

bool TerminalHost::inputWaiting() const {
    pollfd ready{inputFd_, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

void TerminalHost::waitForInput(std::chrono::nanoseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec until{static_cast<time_t>(seconds.count()),
                         static_cast<long>((timeout - seconds).count())};
    std::array<pollfd, 2> waitFor = {pollfd{inputFd_, POLLIN, 0}, pollfd{signals_->wakeFd(), POLLIN, 0}};
    const int ready = ppoll(waitFor.data(), waitFor.size(), &until, nullptr);
    if (ready < 0) {
        if (errno == EINTR) return;
        throw HostError(systemError("cannot wait for the terminal"));
    }
    if (waitFor[1].revents != 0) signals_->drainWakes();
    if ((waitFor[0].revents & POLLNVAL) != 0) inputEnded();
    if ((waitFor[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) readInput();
}

void TerminalHost::readInput() {
    std::array<char, kReadBytes> bytes{};
    const ssize_t count = read(inputFd_, bytes.data(), bytes.size());
    if (count > 0) {
        keys_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)), Clock::now(), decoded_);
        takeDecoded();
        return;
    }
    if (count == 0) inputEnded();
    if (errno == EINTR || errno == EAGAIN) return;
    if (errno == EIO) inputEnded();
    throw HostError(systemError("cannot read from the terminal"));
}

void TerminalHost::decideKeysIfDue() {
    const auto due = keys_.decisionDue();
    const Clock::time_point now = Clock::now();
    if (!due || now < *due) return;
    // Bytes that came while the host was busy are no pause: the next read
    // takes them.
    if (inputWaiting()) return;
    keys_.decide(now, decoded_);
    takeDecoded();
}

void TerminalHost::applyAnswers() {
    if (answers_.keyboardFlags) keys_.setKeyboardFlags(*answers_.keyboardFlags);
    setLeaveSequence(leaveSequence(answers_.modes));
    const TerminalLook look = chooseLook(environment_, terminfo_, answers_);
    if (look == drawing_->look()) return;
    drawing_->setLook(look);
    tracker_.forceRepaint();
}

void TerminalHost::takeDecoded() {
    if (!decoded_.replies.empty()) {
        // Answers that came after the start stopped waiting for them: over
        // a slow link, say.
        const auto sizeBefore = std::pair(answers_.columns, answers_.rows);
        for (const TerminalReply& reply : decoded_.replies)
            takeReply(reply, answers_);
        decoded_.replies.clear();
        applyAnswers();
        if (sizeBefore != std::pair(answers_.columns, answers_.rows)) updateTerminalSize();
    }
    // Keys and the pointer in the order they came.
    auto report = decoded_.mouse.begin();
    const auto pointerUpTo = [&](std::size_t keysBefore) {
        for (; report != decoded_.mouse.end() && report->afterKeys <= keysBefore; ++report)
            handOnPointer(*report);
    };
    std::vector<KeyText> keys = std::move(decoded_.keys);
    decoded_.keys.clear();
    for (std::size_t at = 0; at < keys.size(); ++at) {
        pointerUpTo(at);
        takeKey(std::move(keys[at]));
    }
    pointerUpTo(keys.size());
    decoded_.mouse.clear();
    decoded_.dropped.clear();
}

void TerminalHost::takeKey(KeyText key) {
    // The request for more room says how to quit unseen: Escape three
    // times, which ends the run here, the keys held back with it.
    escapesWhileHidden_ = drawing_->showsScreen() || key != kEscapeKey ? 0 : escapesWhileHidden_ + 1;
    if (escapesWhileHidden_ == kEscapesToQuit) throw RunStopped(0);
    if (key == kSaveKey) {
        // A held key repeats as fast presses would: it saves once.
        if (saveKey_.pressed(Clock::now())) queue_.pushAction(HostAction::saveScreen);
        bringBackKey_.otherKey();
        return;
    }
    saveKey_.otherKey();
    if (key == kBringBackKey) {
        if (bringBackKey_.pressed(Clock::now())) queue_.pushAction(HostAction::bringBackBoard);
        return;
    }
    bringBackKey_.otherKey();
    // After line noise or a message written over it, the drawing again.
    if (key == kRepaintKey) repaintAll();
    // Said in its turn, after the keys before it.
    if (key == kBoardInWordsKey) {
        queue_.pushAction(HostAction::toggleBoardInWords);
        return;
    }
    routeKey(std::move(key));
}

void TerminalHost::routeKey(KeyText key) {
    if (pickers_.isOpen()) {
        pickersKey(key);
        return;
    }
    if (keysForPickers_) {
        keysForPickers_->push_back(std::move(key));
        return;
    }
    if (const auto action = terminalHostAction(key)) {
        queue_.pushAction(*action);
        if (*action == HostAction::openPickers) keysForPickers_.emplace();
        return;
    }
    queue_.pushKey(std::move(key));
}

std::optional<CellPixels> TerminalHost::cellPixels() const {
    winsize size{};
    if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0 ||
        size.ws_xpixel < size.ws_col || size.ws_ypixel < size.ws_row)
        return std::nullopt;
    return CellPixels{size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
}

void TerminalHost::handOnPointer(const MouseReport& report) {
    // A terminal that reports pixels although asked for cells: its cells'
    // size tells the cell, where it says it.
    std::optional<CellPixels> pixels;
    if (answers_.pointerInPixels.value_or(false)) {
        pixels = cellPixels();
        if (!pixels) return;
    }
    const PointerEvent event = pointerEventOf(report, pixels);
    const bool button = event.button == PointerButton::left || event.button == PointerButton::right;
    if (!button) return;
    wordsDue_ = true;
    if (pickers_.isOpen()) {
        if (event.action != PointerAction::press) return;
        if (const auto at = drawing_->panelCellAt(event.column, event.row)) {
            const auto [x, y] = pickerPointOfCell(at->first, at->second);
            if (const auto value = pickers_.itemAt(x, y)) {
                if (const auto pick = pickers_.take(*value)) queue_.pushGesture(*pick);
            }
            showPickers();
            return;
        }
        pickers_.close();
        showPickers();
    }
    const std::optional<BoardPosition> cell = drawing_->boardCellAt(event.column, event.row);
    if (event.button == PointerButton::right) {
        if (event.action == PointerAction::press) stroke_.press(PointerStroke::Button::second, cell, queue_);
        return;
    }
    pointerHeld_ = event.action != PointerAction::release;
    switch (event.action) {
        case PointerAction::press: stroke_.press(PointerStroke::Button::main, cell, queue_); break;
        case PointerAction::motion: stroke_.move(cell, queue_); break;
        case PointerAction::release: stroke_.release(queue_); break;
    }
}

float TerminalHost::clockSeconds() { return localClockSeconds(); }

}  // namespace

std::unique_ptr<Host> makeTerminalHostOn(int inputFd, int outputFd, const TerminalEnvironment& environment,
                                         std::string& whyNot) {
    if (isatty(inputFd) == 0) {
        whyNot = "standard input is not a terminal";
        return nullptr;
    }
    if (isatty(outputFd) == 0) {
        whyNot = "standard output is not a terminal";
        return nullptr;
    }
    const TerminfoTraits terminfo = terminfoTraitsOf(environment.term);
    if (const auto unusable = whyTerminalUnusable(environment, terminfo)) {
        whyNot = *unusable;
        return nullptr;
    }
    termios modes{};
    if (tcgetattr(inputFd, &modes) != 0) {
        whyNot = systemError("cannot read the terminal's modes");
        return nullptr;
    }
    return std::make_unique<TerminalHost>(inputFd, outputFd, environment, terminfo, modes);
}

std::unique_ptr<Host> makeTerminalHost(std::string& whyNot) {
    return makeTerminalHostOn(STDIN_FILENO, STDOUT_FILENO, environmentOfThisProcess(), whyNot);
}

}  // namespace glow
