// The window host (SDL2).
//
// Supports: a resizable, HiDPI-aware window on X11 or Wayland, starting at
// the largest whole multiple of 320 x 240 that fits the desktop, showing the
// screen at 4:3 with sharp pixels (platform/screen/frame_scaling.h); Alt+Enter for full
// screen; presents only when pixels changed, sending only the changed part
// where the presentation allows; sleeps in SDL's event wait until an event,
// the next half-second boundary of the local clock or the end of a notice;
// keys as the PC keyboard gives them (key_translation.h), queued in typing
// order with the host's own actions; Ctrl+S and PrtSc saving the screen as a
// PNG picture, with a notice over the frame; the pointer on the board
// (platform/gestures/pointer_stroke.h: the main button clicks and paints,
// the second copies; on a touch screen a finger is the main button and a
// long press the second), through the frame's scaling, the bars and rows 24
// and 25 doing nothing; Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z undoing and redoing
// (platform/gestures/editor_hand.h); Ctrl+P's glyph and colour pickers
// (picker_overlay.h) with the pointer and the keys; the board in words after
// each key with --words or Ctrl+D, on the notice line and on standard output
// where that is a pipe or a file (words_output.h); a mouse pointer that
// hides after two seconds without moving (in full screen until a button is
// pressed); the program's icon; game controllers plugged in and out at any
// time; window close and SIGINT, SIGTERM and SIGHUP (unless ignored, as by
// nohup) ending the run at once; a window destroyed from outside, or another
// X error, ending it with one line.
// Does not support: the mouse wheel and middle button; more than one finger
// at a time; joysticks SDL has no controller mapping for; video drivers
// that show no window on a display (offscreen, dummy, KMS): the terminal
// host runs instead.
//
// Two presentations (presenter.h), as measured on a machine without
// graphics hardware with the cursor blinking (idle CPU of the process, key
// press to the end of its present, peak memory):
//   X11 framebuffer, 1280 x 960 window:       0.05 %, 0.5 ms,  17 MiB
//   X11 framebuffer, 3840 x 2160 full screen: 0.06 %, 0.6 ms,  44 MiB
//   X11 renderer (llvmpipe), window:          5.8 %,  14 ms,  110 MiB
//   X11 renderer (llvmpipe), full screen:     25 %,   29 ms,  185 MiB
//   Wayland framebuffer (weston), window:     0.04 %,          83 MiB
//   Wayland renderer (weston), window:        2.3-3.8 %,      118 MiB
//   (SDL's own Wayland framebuffer, one GL texture: 1.3-1.5 %, 121 MiB.)
// On Wayland 47 of the 83 MiB are Mesa's and LLVM's: SDL 2.26 gives every
// window there an EGL surface, which no hint leaves out (docs/hosts.md).
// So the framebuffer is the one path wherever no graphics hardware draws.
// The renderer stays for where it does (not measured on these machines,
// which have none), scaling on the GPU, and as the way out where no
// framebuffer can be had (a build without libwayland-client).

#include "platform/hosts/window/window_host.h"

#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <utility>

#include "platform/gestures/board_words.h"
#include "platform/gestures/editor_hand.h"
#include "platform/gestures/pickers.h"
#include "platform/gestures/pointer_stroke.h"
#include "platform/hosts/posix/desktop_keeping.h"
#include "platform/hosts/posix/host_signals.h"
#include "platform/hosts/posix/local_clock.h"
#include "platform/hosts/posix/picture_saving.h"
#include "platform/hosts/posix/program_title.h"
#include "platform/hosts/window/display_probe.h"
#include "platform/hosts/window/key_translation.h"
#include "platform/hosts/window/picker_overlay.h"
#include "platform/hosts/window/presenter.h"
#include "platform/hosts/window/sdl_owners.h"
#include "platform/hosts/window/words_output.h"
#include "platform/hosts/window/x11_display.h"
#include "platform/input_queue.h"
#include "platform/screen/app_icon.h"
#include "platform/screen/frame_scaling.h"
#include "platform/screen/frame_tracker.h"

namespace glow {
namespace {

constexpr auto kPointerHidesAfter = std::chrono::seconds(2);
// The window icon's sizes, the largest last: those window managers show
// (title bars, task lists, Alt+Tab), each drawn for its size.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128};
constexpr int kMinimumWindowWidth = 320;
constexpr int kMinimumWindowHeight = 240;
// While a joystick is connected SDL's event wait polls every millisecond
// (3 % of a core); polling once a display frame instead costs a fifth of
// that and delays a key by 8 ms on average.
constexpr int kJoystickPollMilliseconds = 16;

constexpr long kNanosecondsPerMillisecond = 1'000'000L;

using Clock = std::chrono::steady_clock;

void setMinimumSize(SDL_Window* window) {
    SDL_SetWindowMinimumSize(window, kMinimumWindowWidth, kMinimumWindowHeight);
}

constexpr SignalHandling kStopSignals[] = {
    {SIGINT, SignalRole::stop}, {SIGTERM, SignalRole::stop}, {SIGHUP, SignalRole::stop}};

// A wait of this many milliseconds ends at or just after the next moment at which
// the local clock's half-second count changes. Local time differs from the
// system clock by whole seconds, so those moments fall on its half seconds.
int millisecondsPastNextHalfSecond() {
    const long left = nanosecondsToNextHalfSecond();
    return static_cast<int>((left + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
}

PointerStroke::Button pointerButton(Uint8 button) {
    return button == SDL_BUTTON_RIGHT ? PointerStroke::Button::second : PointerStroke::Button::main;
}

class WindowHost final : public Host {
public:
    WindowHost(std::unique_ptr<SdlLibrary> sdl, SdlWindow window, std::unique_ptr<Presenter> presenter,
               WindowHostOptions options)
        : sdl_(std::move(sdl)),
          window_(std::move(window)),
          presenter_(std::move(presenter)),
          options_(std::move(options)),
          words_(STDOUT_FILENO) {
        const Uint32 wakeEventType = SDL_RegisterEvents(1);
        if (wakeEventType == static_cast<Uint32>(-1)) throw HostError("SDL has no event type left");
        signals_.emplace(kStopSignals);
        // The event wait is SDL's: a signal wakes it with an event of its own.
        // Should the push fail, the wait still ends at the next half second.
        signals_->callOnWake([wakeEventType] {
            SDL_Event wake{};
            wake.type = wakeEventType;
            SDL_PushEvent(&wake);
        });
        // A lost X server keeps the board as a closed window does.
        beforeLostXConnectionEnds([this] { reportLastKeep(keeping_.finish()); });
    }
    ~WindowHost() override { restoreTextMode(); }

    void openDisplay(const Screen& screen) override {
        screen_ = &screen;
        tracker_.forceRepaint();
        SDL_ShowWindow(window_.get());
        // On Wayland the window's frame (libdecor's) is made only now, and
        // SDL forgets a minimum size set before it: the desktop would let
        // the window shrink to a sliver without its title.
        setMinimumSize(window_.get());
        SDL_RaiseWindow(window_.get());
        SDL_StartTextInput();
        pointerHides_ = Clock::now() + kPointerHidesAfter;
    }

    KeyText pollKey() override {
        if (restored_) throw HostError("the window is closed");
        throwIfEnded();
        // A drag's parts all performed and the pointer let go: its one
        // line goes into the journal.
        if (!pointerHeld_ && queue_.empty()) keeping_.endDrag();
        if (const auto failure = keeping_.keepIfDue()) showNotice(*failure);
        if (KeyText key = takeQueued(); !key.empty()) return key;
        takeWaitingEvents();
        throwIfEnded();
        if (KeyText key = takeQueued(); !key.empty()) return key;
        // The program has drawn what every key given to it did.
        sayBoardInWordsIfDue();
        endDueTimers();
        presentIfChanged();
        startControllersOnce();
        waitForEvents();
        throwIfEnded();
        return takeQueued();
    }

    float clockSeconds() override { return localClockSeconds(); }

    void handleBoard(const BoardHandling& handling) override {
        hand_.start(handling);
        cursorView_ = handling.cursorView;
        wordsOn_ = handling.boardInWords;
        keeping_.start(handling, desktopKeepingPlace(), hand_,
                       {"window", "New: paint with the mouse; Ctrl+P picks, Ctrl+Z undoes, Ctrl+Y redoes"});
        if (const auto notice = keeping_.startNotice()) showNotice(*notice);
    }

    void restoreTextMode() override {
        if (restored_) return;
        const std::optional<std::string> keepingFailure = keeping_.finish();
        restored_ = true;
        // In the order of their making, backwards; SDL itself last.
        signals_.reset();
        controllers_.clear();
        presenter_.reset();
        if (window_) beforeDestroyingWindow(window_.get());
        window_.reset();
        sdl_.reset();
        stopNotingXErrors();
        beforeLostXConnectionEnds({});
        reportLastKeep(keepingFailure);
    }

private:
    // A finger on a touch screen: the main button, which copies its cell
    // where it rests there for a long press.
    struct Touch {
        SDL_FingerID finger = 0;
        std::optional<BoardPosition> cell;
        std::optional<Clock::time_point> longPressAt;  // while it may still be one
    };

    // The key text behind the host actions at the front of the queue, which
    // are performed first: the screen shows every key typed before them.
    // While the pickers are open the user's keys are theirs.
    KeyText takeQueued() {
        for (;;) {
            KeyText key = hand_.takeKey(queue_, [this](HostAction action) { perform(action); });
            if (key.empty()) return key;
            if (pickers_.isOpen()) {
                if (!hand_.lastKeyPlanned()) {
                    pressOnPickers(key);
                    continue;
                }
                // A change typed under them (undo): they would mark the old cell.
                pickers_.close();
                pickersChanged();
            }
            ++keysTaken_;
            wordsDue_ = true;
            // The title's notice goes with the title.
            if (keeping_.recordKeyAndTypeOpenedBoard(key, queue_) && noticeTimer_.titleGone()) endNotice();
            return key;
        }
    }

    // The current cell in words once the program has taken every key
    // queued: a burst of keys or a gesture's keys gives one line.
    void sayBoardInWordsIfDue() {
        if (!std::exchange(wordsDue_, false) || !wordsOn_ || !cursorView_) return;
        const CursorCell now = cursorView_();
        if (now.stage == RunStage::editing) sayInWords(cellInWords(now.cursor, now.cell));
    }

    void throwIfEnded() {
        if (const int signal = signals_->stopSignal(); signal != 0) throw RunStopped(128 + signal);
        if (std::string error = takeXError(); !error.empty()) throw HostError(error);
    }

    void presentIfChanged() {
        if (screen_ == nullptr) return;
        const FrameChange change = tracker_.takeChange(*screen_);
        if (change.area.empty()) return;
        presenter_->present(*screen_, change.area, change.everything);
        if (options_.onPresent) options_.onPresent({keysTaken_, Clock::now(), presenter_->kind()});
    }

    // Game controllers are looked for once the first frame is up, which
    // keeps their start-up out of the time to the first frame.
    void startControllersOnce() {
        if (controllersStarted_ || screen_ == nullptr) return;
        controllersStarted_ = true;
        // Without controller support the keyboard still works.
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // The notice, the pointer's time and a long press end at their moments.
    void endDueTimers() {
        const auto now = Clock::now();
        if (noticeTimer_.due(now)) endNotice();
        if (pointerHides_ && now >= *pointerHides_) {
            pointerHides_.reset();
            SDL_ShowCursor(SDL_DISABLE);
        }
        if (touch_ && touch_->longPressAt && now >= *touch_->longPressAt) {
            touch_->longPressAt.reset();
            // The finger copies its cell; lifted, it does nothing more.
            pointer_.hold(queue_);
            pointerHeld_ = false;
        }
    }

    void endNotice() {
        noticeTimer_.ended();
        setTitleNotice("");
        presenter_->setNotice(std::nullopt);
        noticeText_.clear();
        tracker_.forceRepaint();
    }

    void waitForEvents() {
        int timeout = millisecondsPastNextHalfSecond();
        const std::optional<Clock::time_point> longPress = touch_ ? touch_->longPressAt : std::nullopt;
        for (const auto& moment : {noticeTimer_.ends(), pointerHides_, keeping_.keepDue(), longPress}) {
            if (!moment) continue;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*moment - Clock::now());
            timeout = std::clamp(static_cast<int>(left.count()), 0, timeout);
        }
        SDL_Event event;
        if (SDL_NumJoysticks() > 0) {
            const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(timeout);
            while (!SDL_PollEvent(&event)) {
                const Uint64 now = SDL_GetTicks64();
                if (now >= deadline) return;
                SDL_Delay(static_cast<Uint32>(std::min<Uint64>(kJoystickPollMilliseconds, deadline - now)));
            }
        } else if (!SDL_WaitEventTimeout(&event, timeout)) {
            return;
        }
        takeEvent(event);
        takeWaitingEvents();
    }

    void takeWaitingEvents() {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            takeEvent(event);
        translator_.finishBatch(queue_);
    }

    void takeEvent(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                if (std::string lost = presenter_->displayLost(); !lost.empty()) throw HostError(lost);
                throw RunStopped(0);
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) throw RunStopped(0);
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    presenter_->invalidate();
                    if (pickers_.isOpen()) layOutPickers();
                }
                // The window's contents were lost, or are to be drawn afresh.
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    tracker_.forceRepaint();
                }
                // A stroke does not go on where the pointer comes back from
                // another window.
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    cancelPointer();
                    touch_.reset();
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                presenter_->invalidate();
                tracker_.forceRepaint();
                break;
            // The mouse that SDL makes of a touch is left out: the fingers
            // themselves come below.
            case SDL_MOUSEMOTION:
                if (event.motion.which == SDL_TOUCH_MOUSEID) break;
                pointerMoved();
                movePointer(unitsToPixels(event.motion.x, event.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.which == SDL_TOUCH_MOUSEID) break;
                if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT) break;
                pointerUsed();
                pressPointer(pointerButton(event.button.button),
                             unitsToPixels(event.button.x, event.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
                releasePointer();
                break;
            case SDL_FINGERDOWN: fingerDown(event.tfinger); break;
            case SDL_FINGERMOTION:
                if (touch_ && touch_->finger == event.tfinger.fingerId) fingerMoved(event.tfinger);
                break;
            case SDL_FINGERUP:
                if (!touch_ || touch_->finger != event.tfinger.fingerId) break;
                // The main button let go: nothing more after a long press.
                releasePointer();
                touch_.reset();
                break;
            case SDL_SYSWMEVENT:
                if (keyboardLeftWindow(event.syswm.msg)) translator_.keyboardLeft();
                if (windowDestroyed(event.syswm.msg, window_.get()))
                    throw HostError("the window was destroyed from outside");
                break;
            case SDL_CONTROLLERDEVICEADDED: openController(event.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: closeController(event.cdevice.which); break;
            default: break;
        }
        translator_.feed(event, queue_);
    }

    void perform(HostAction action) {
        switch (action) {
            case HostAction::toggleFullscreen: toggleFullscreen(); break;
            case HostAction::saveScreen: saveScreen(); break;
            case HostAction::bringBackBoard:
                pickers_.close();
                pickersChanged();
                showNotice(keeping_.bringBack(queue_));
                break;
            case HostAction::typeOpenedBoard: showNotice(keeping_.typeOpenedBoard(queue_)); break;
            case HostAction::openPickers: cyclePickers(); break;
            case HostAction::toggleBoardInWords: toggleBoardInWords(); break;
            // Undo and redo are the hand's.
            case HostAction::undo:
            case HostAction::redo: break;
        }
    }

    // The drawable's size in pixels, which the frame fills.
    PixelSize drawableSize() const {
        PixelSize size;
        SDL_GetWindowSizeInPixels(window_.get(), &size.width, &size.height);
        return size;
    }

    // A position in window units as a drawable pixel: on HiDPI desktops a
    // unit has more than one.
    PixelPoint unitsToPixels(int x, int y) const { return drawablePixelOf(window_.get(), x, y); }

    // A finger's place, a share of the window's size.
    PixelPoint fingerPixel(const SDL_TouchFingerEvent& finger) const {
        const PixelSize pixels = drawableSize();
        return {static_cast<int>(finger.x * static_cast<float>(pixels.width)),
                static_cast<int>(finger.y * static_cast<float>(pixels.height))};
    }

    std::optional<BoardPosition> cellAt(PixelPoint pixel) const {
        const PixelSize size = drawableSize();
        return boardCellInFrame(size.width, size.height, pixel.x, pixel.y);
    }

    // Gestures go into the queue behind the keys typed before them; while
    // the pickers are open a press is theirs.
    void pressPointer(PointerStroke::Button button, PixelPoint pixel) {
        if (pickers_.isOpen()) {
            pressOnPickersPicture(pixel);
            return;
        }
        if (button == PointerStroke::Button::main) pointerHeld_ = true;
        pointer_.press(button, cellAt(pixel), queue_);
    }

    void movePointer(PixelPoint pixel) {
        if (!pickers_.isOpen()) pointer_.move(cellAt(pixel), queue_);
    }

    void releasePointer() {
        pointer_.release(queue_);
        pointerHeld_ = false;
    }

    void cancelPointer() {
        pointer_.cancel();
        pointerHeld_ = false;
    }

    void fingerDown(const SDL_TouchFingerEvent& finger) {
        // One finger at a time: the others rest on the screen.
        if (touch_) return;
        const PixelPoint pixel = fingerPixel(finger);
        const bool onBoard = !pickers_.isOpen();
        touch_ = Touch{finger.fingerId, cellAt(pixel), std::nullopt};
        if (onBoard) touch_->longPressAt = Clock::now() + kLongPress;
        pressPointer(PointerStroke::Button::main, pixel);
    }

    void fingerMoved(const SDL_TouchFingerEvent& finger) {
        const PixelPoint pixel = fingerPixel(finger);
        // Moved on to another cell: a drag, no long press to wait for.
        if (cellAt(pixel) != touch_->cell) touch_->longPressAt.reset();
        movePointer(pixel);
    }

    void cyclePickers() {
        const std::optional<BoardCell> current = hand_.currentCell();
        if (!current) {
            pickers_.close();
            pickersChanged();
            showNotice({.before = std::string(kPickersOnlyInEditor)});
            return;
        }
        cancelPointer();
        touch_.reset();
        if (cursorView_) pickersCell_ = cursorView_().cursor;
        pickers_.cycle(current);
        pickersChanged();
    }

    // A key while the pickers are open: a pick goes ahead of the keys typed
    // after it.
    void pressOnPickers(const KeyText& key) {
        if (const std::optional<Pick> pick = pickers_.press(key)) queue_.pushGestureFirst(*pick);
        pickersChanged();
    }

    // A press on an item picks it; one beside the pickers puts them away.
    void pressOnPickersPicture(PixelPoint pixel) {
        const std::optional<PixelPoint> at =
            pickerPixelAt(pickersArea_, pickersPicture_.width, pickersPicture_.height, pixel.x, pixel.y);
        if (!at) {
            pickers_.close();
        } else if (const std::optional<int> value = pickers_.itemAt(at->x, at->y)) {
            if (const std::optional<Pick> pick = pickers_.take(*value)) queue_.pushGesture(*pick);
        }
        pickersChanged();
    }

    // Shows the pickers as they are now, or takes them away, and says the
    // chosen item in words.
    void pickersChanged() {
        if (!pickers_.isOpen()) {
            if (pickersArea_.empty()) return;
            pickersArea_ = {};
            presenter_->setPickers(std::nullopt);
            tracker_.forceRepaint();
            return;
        }
        layOutPickers();
        if (wordsOn_) sayInWords(pickInWords({pickers_.kind(), pickers_.chosen()}));
    }

    void layOutPickers() {
        const PickerPicture picture = pickers_.picture();
        pickersPicture_ = {picture.width, picture.height};
        pickersArea_ = pickerArea(drawableSize(), pickersCell_, picture.height);
        presenter_->setPickers(
            drawPickerOverlay(picture, screen_ ? screen_->palette() : kDefaultPalette, pickersArea_));
        tracker_.forceRepaint();
    }

    void toggleBoardInWords() {
        wordsOn_ = !wordsOn_;
        const std::string said = boardInWordsSwitched(wordsOn_);
        words_.say(said);
        showNotice({.before = said});
    }

    // On the notice line, replacing the last, and to assistive technology;
    // the title stays: a window manager redraws its bar for each new one.
    void sayInWords(const std::string& line) {
        words_.say(line);
        showNotice({.before = line, .lasting = NoticeLasting::untilReplaced}, false);
    }

    bool fullscreen() const { return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0; }

    void toggleFullscreen() {
        const bool wasFullscreen = fullscreen();
        if (SDL_SetWindowFullscreen(window_.get(), wasFullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            // The window stays as it was; the run goes on.
            showNotice({.before = std::string("No full screen: ") + SDL_GetError(), .failed = true});
            return;
        }
        // In full screen the pointer stays hidden until a button is
        // pressed; in a window it shows until it rests.
        pointerUsedInFullScreen_ = false;
        if (wasFullscreen) {
            // SDL on Wayland gives the minimum back without the title bar.
            setMinimumSize(window_.get());
            pointerMoved();
        } else {
            pointerHides_.reset();
            SDL_ShowCursor(SDL_DISABLE);
        }
        presenter_->invalidate();
        tracker_.forceRepaint();
    }

    void pointerMoved() {
        if (fullscreen() && !pointerUsedInFullScreen_) return;
        if (!pointerHides_) SDL_ShowCursor(SDL_ENABLE);
        pointerHides_ = Clock::now() + kPointerHidesAfter;
    }

    // A button pressed: the pointer is wanted, in full screen too.
    void pointerUsed() {
        pointerUsedInFullScreen_ = fullscreen();
        pointerMoved();
    }

    // Shows `notice` over the frame, and after the title unless not
    // `inTitle`, as long as it lasts. The same notice again only lasts
    // longer: setting the title anew makes the window manager draw its
    // title bar again, which a burst of presses turns into a busy X server.
    void showNotice(Notice notice, bool inTitle = true) {
        noticeTimer_.show(notice, Clock::now());
        if (const std::string text = notice.text(); text != noticeText_) {
            setTitleNotice(inTitle ? text : "");
            noticeText_ = text;
            presenter_->setNotice(std::move(notice));
            tracker_.forceRepaint();
        }
    }

    void setTitleNotice(const std::string& text) {
        if (text == titleNotice_) return;
        titleNotice_ = text;
        SDL_SetWindowTitle(window_.get(), programTitle(text).c_str());
    }

    void saveScreen() {
        if (screen_ == nullptr) return;
        showNotice(pictureSaver_.save(*screen_, keeping_.board()).notice());
    }

    void openController(int deviceIndex) {
        if (!SDL_IsGameController(deviceIndex)) return;
        SdlGameController controller(SDL_GameControllerOpen(deviceIndex));
        if (!controller) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller.get()));
        // Open already: the second opening closes again here.
        if (controllers_.contains(id)) return;
        controllers_.emplace(id, std::move(controller));
    }

    void closeController(SDL_JoystickID id) { controllers_.erase(id); }

    // Made in this order and ended backwards (see restoreTextMode).
    std::unique_ptr<SdlLibrary> sdl_;
    SdlWindow window_;
    std::unique_ptr<Presenter> presenter_;
    WindowHostOptions options_;

    const Screen* screen_ = nullptr;
    ChangedAreaTracker tracker_;

    KeyTranslator translator_;
    InputQueue queue_;
    std::uint64_t keysTaken_ = 0;

    bool controllersStarted_ = false;
    std::map<SDL_JoystickID, SdlGameController> controllers_;
    NoticeTimer noticeTimer_;
    std::string noticeText_;   // the notice shown, empty for none
    std::string titleNotice_;  // the notice in the title, empty for none
    std::optional<Clock::time_point> pointerHides_;
    bool pointerUsedInFullScreen_ = false;
    PictureSaver pictureSaver_;
    BoardKeeping keeping_;
    EditorHand hand_;
    CursorView cursorView_;
    PointerStroke pointer_;
    bool pointerHeld_ = false;  // the main button or a finger is down on the board
    std::optional<Touch> touch_;
    Pickers pickers_;
    BoardPosition pickersCell_;  // the current cell when they opened
    PixelRect pickersArea_;      // their picture's place, empty while closed
    PixelSize pickersPicture_;
    bool wordsOn_ = false;
    bool wordsDue_ = false;  // keys were taken since the board was last said
    WordsOutput words_;
    std::optional<HostSignals> signals_;  // its thread pushes SDL events: ended first
    bool restored_ = false;
};

void setHints(const std::string& videoDrivers) {
    // Stop signals are the host's own (host_signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window framebuffer as SDL's own, not one drawn through a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A windowed program: the compositor stays on, so desktops do not flicker.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    // Only these (display_probe.h): SDL would go on to others, ending with
    // a dead DISPLAY in its offscreen driver, where nobody sees the window.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, videoDrivers.c_str(), SDL_HINT_OVERRIDE);
}

// The window's first size for a window unit of `pixelsPerUnit` pixels; an
// unknown desktop counts as 1920 x 1080.
PixelSize firstWindowSize(int displayIndex, double pixelsPerUnit) {
    SDL_Rect usable{0, 0, 1920, 1080};
    SDL_GetDisplayUsableBounds(displayIndex, &usable);
    return startingWindowSize(usable.w, usable.h, pixelsPerUnit);
}

// Where a window unit turns out to have more than one pixel (known once
// the window exists), the window gets the size for that.
void sizeForPixelsPerUnit(SDL_Window* window) {
    const double scale = pixelsPerUnit(window);
    if (scale == 1) return;
    const PixelSize size = firstWindowSize(SDL_GetWindowDisplayIndex(window), scale);
    SDL_SetWindowSize(window, size.width, size.height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// The program's icon for the window manager; a window without it still
// works. SDL takes one picture; on X11 the window gets every size drawn
// sharp. On Wayland SDL 2.26 sets none: the desktop shows the installed
// icon of the desktop entry.
void setIcon(SDL_Window* window) {
    std::vector<IconPixels> icons;
    for (const int size : kIconSizes)
        icons.push_back(drawAppIcon(size));
    IconPixels& largest = icons.back();
    SdlSurface surface(SDL_CreateRGBSurfaceWithFormatFrom(largest.rgba.data(), largest.size, largest.size, 32,
                                                          largest.size * 4, SDL_PIXELFORMAT_RGBA32));
    if (surface) SDL_SetWindowIcon(window, surface.get());
    setXWindowIcons(window, icons);
}

// The host on SDL's display, or nullptr with the reason.
std::unique_ptr<Host> openWindowHost(const WindowHostOptions& options, std::string& whyNot) {
    std::string noDriver;
    const std::optional<std::string> drivers = videoDriversToTry(noDriver);
    if (!drivers) {
        whyNot = "no window can open: " + noDriver;
        return nullptr;
    }
    setHints(*drivers);
    auto sdl = std::make_unique<SdlLibrary>(SDL_INIT_VIDEO);
    if (!sdl->started()) {
        whyNot = noWindowReason(std::string("SDL says ") + SDL_GetError());
        return nullptr;
    }
    if (const char* driver = SDL_GetCurrentVideoDriver(); !showsWindows(driver)) {
        whyNot = noWindowReason(std::string("SDL's video driver '") + (driver ? driver : "") +
                                "' shows no window on a display");
        return nullptr;
    }
    reportLostXConnection();
    const PixelSize size = firstWindowSize(0, 1);
    SdlWindow window(SDL_CreateWindow(programTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      size.width, size.height,
                                      SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window) {
        whyNot = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    noteXErrorsOf(window.get());
    setMinimumSize(window.get());
    sizeForPixelsPerUnit(window.get());
    // The wheel gives nothing.
    SDL_EventState(SDL_MOUSEWHEEL, SDL_IGNORE);
    // The X server's own word that the keyboard went elsewhere, or the window.
    passOnXEventsOfInterest();

    std::string noPresenter;
    std::unique_ptr<Presenter> presenter = makePresenter(window.get(), options.presentation, noPresenter);
    if (!presenter) {
        whyNot = "cannot draw in a window: " + noPresenter;
        return nullptr;
    }
    // Making a renderer may have given the window another X window.
    noteXErrorsOf(window.get());
    setIcon(window.get());
    try {
        return std::make_unique<WindowHost>(std::move(sdl), std::move(window), std::move(presenter), options);
    } catch (const std::exception& error) {
        whyNot = std::string("cannot start the window host: ") + error.what();
        return nullptr;
    }
}

}  // namespace

std::unique_ptr<Host> makeWindowHost(std::string& whyNot) {
    return makeWindowHost(WindowHostOptions{}, whyNot);
}

std::unique_ptr<Host> makeWindowHost(const WindowHostOptions& options, std::string& whyNot) {
    if (!displayNamed()) {
        whyNot = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        return nullptr;
    }
    noteXErrors();
    // SDL has ended when this returns without a host.
    std::unique_ptr<Host> host = openWindowHost(options, whyNot);
    if (!host) stopNotingXErrors();
    return host;
}

}  // namespace glow
