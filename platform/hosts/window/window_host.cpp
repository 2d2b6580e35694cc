// The window host (SDL2).
//
// Supports: a resizable, HiDPI-aware window showing the screen at 4:3 with
// sharp pixels (picture_scaling.h); Alt+Enter for full screen; presents only
// when pixels changed, sending only the changed part where the presentation
// allows; sleeps in SDL's event wait until an event or the next half-second
// boundary of the local clock; keys as the PC keyboard gives them
// (key_translation.h); game controllers plugged in and out at any time;
// PrtSc saving the screen as a PNG picture; window close and SIGINT, SIGTERM
// and SIGHUP ending the run at once.
// Does not support: mouse input; joysticks SDL has no controller mapping for.

#include "platform/hosts/window/window_host.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

#include "platform/hosts/desktop/host_signals.h"
#include "platform/hosts/desktop/local_clock.h"
#include "platform/hosts/desktop/screen_pictures.h"
#include "platform/hosts/window/key_translation.h"
#include "platform/hosts/window/picture_scaling.h"
#include "platform/hosts/window/presenter.h"
#include "platform/hosts/window/sdl_owners.h"
#include "platform/hosts/window/x11_display.h"
#include "platform/picture_tracker.h"

namespace glow {
namespace {

constexpr const char* kTitle = "Velmaronque Glowmarquint 2.0";
constexpr auto kTitleMessageTime = std::chrono::seconds(4);
constexpr int kMinimumWindowWidth = 320;
constexpr int kMinimumWindowHeight = 240;
// While a joystick is connected SDL's event wait polls every millisecond
// (3 % of a core); polling once a display frame instead costs a fifth of
// that and delays a key by 8 ms on average.
constexpr int kJoystickPollMilliseconds = 16;

constexpr long kNanosecondsPerMillisecond = 1'000'000L;

using Clock = std::chrono::steady_clock;

constexpr SignalHandling kStopSignals[] = {
    {SIGINT, SignalRole::stop}, {SIGTERM, SignalRole::stop}, {SIGHUP, SignalRole::stop}};

bool displayNamed() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// A wait of this many milliseconds ends at or just after the next moment at which
// the local clock's half-second count changes. Local time differs from the
// system clock by whole seconds, so those moments fall on its half seconds.
int millisecondsPastNextHalfSecond() {
    const long left = nanosecondsToNextHalfSecond();
    return static_cast<int>((left + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
}

class WindowHost final : public Host {
public:
    WindowHost(std::unique_ptr<SdlLibrary> sdl, SdlWindow window, std::unique_ptr<Presenter> presenter,
               WindowHostOptions options)
        : sdl_(std::move(sdl)),
          window_(std::move(window)),
          presenter_(std::move(presenter)),
          options_(std::move(options)) {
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
    }
    ~WindowHost() override { restoreTextMode(); }

    void openDisplay(const Screen& screen) override {
        screen_ = &screen;
        tracker_.forceRepaint();
        SDL_ShowWindow(window_.get());
        SDL_RaiseWindow(window_.get());
        SDL_StartTextInput();
    }

    KeyText pollKey() override {
        if (restored_) throw HostError("the window is closed");
        throwIfStopped();
        if (!keys_.empty()) return takeKey();
        takeWaitingEvents();
        if (!keys_.empty()) return takeKey();
        presentIfChanged();
        startControllersOnce();
        if (titleMessageEnds_ && Clock::now() >= *titleMessageEnds_) {
            SDL_SetWindowTitle(window_.get(), kTitle);
            titleMessageEnds_.reset();
        }
        waitForEvents();
        throwIfStopped();
        return keys_.empty() ? KeyText() : takeKey();
    }

    float clockSeconds() override { return localClockSeconds(); }

    void restoreTextMode() override {
        if (restored_) return;
        restored_ = true;
        // In the order of their making, backwards; SDL itself last.
        signals_.reset();
        controllers_.clear();
        presenter_.reset();
        window_.reset();
        sdl_.reset();
    }

private:
    KeyText takeKey() {
        KeyText key = std::move(keys_.front());
        keys_.pop_front();
        ++keysTaken_;
        return key;
    }

    void throwIfStopped() const {
        if (const int signal = signals_->stopSignal(); signal != 0) throw RunStopped(128 + signal);
    }

    void presentIfChanged() {
        if (screen_ == nullptr || !tracker_.mustPresent(*screen_)) return;
        const bool everything = tracker_.repaintForced();
        const ChangedArea changed = differingArea(presented_, screen_->pixels());
        if (everything || !changed.empty()) {
            presenter_->present(*screen_, changed, everything);
            if (options_.onPresent) options_.onPresent({keysTaken_, Clock::now(), presenter_->kind()});
        }
        presented_ = screen_->pixels();
        tracker_.presented(*screen_);
    }

    // Game controllers are looked for once the first picture is up, which
    // keeps their start-up out of the time to the first picture.
    void startControllersOnce() {
        if (controllersStarted_ || screen_ == nullptr) return;
        controllersStarted_ = true;
        // Without controller support the keyboard still works.
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void waitForEvents() {
        int timeout = millisecondsPastNextHalfSecond();
        if (titleMessageEnds_) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*titleMessageEnds_ - Clock::now());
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
        translator_.finishBatch(inputs_);
        for (HostInput& input : inputs_)
            apply(input);
        inputs_.clear();
    }

    void takeEvent(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT: throw RunStopped(0);
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) throw RunStopped(0);
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) presenter_->invalidate();
                // The window's contents were lost, or are to be drawn afresh.
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    tracker_.forceRepaint();
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                presenter_->invalidate();
                tracker_.forceRepaint();
                break;
            case SDL_CONTROLLERDEVICEADDED: openController(event.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: closeController(event.cdevice.which); break;
            default: break;
        }
        translator_.feed(event, inputs_);
    }

    void apply(HostInput& input) {
        switch (input.kind) {
            case HostInput::Kind::key: keys_.push_back(std::move(input.key)); break;
            case HostInput::Kind::toggleFullscreen: toggleFullscreen(); break;
            case HostInput::Kind::saveScreen: saveScreen(); break;
        }
    }

    void toggleFullscreen() {
        const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
        if (SDL_SetWindowFullscreen(window_.get(), fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            // The window stays as it was; the run goes on.
            showTitleMessage(std::string(" - no full screen: ") + SDL_GetError());
            return;
        }
        // Only the look of the pointer: a failure changes nothing else.
        SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
        presenter_->invalidate();
        tracker_.forceRepaint();
    }

    // Shows `message` after the title for a few seconds.
    void showTitleMessage(const std::string& message) {
        SDL_SetWindowTitle(window_.get(), (kTitle + message).c_str());
        titleMessageEnds_ = Clock::now() + kTitleMessageTime;
    }

    void saveScreen() {
        if (screen_ == nullptr) return;
        showTitleMessage(" - " + pictureSaver_.save(*screen_).text());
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
    ScreenPixels presented_{};
    PictureTracker tracker_;

    KeyTranslator translator_;
    std::vector<HostInput> inputs_;
    std::deque<KeyText> keys_;
    std::uint64_t keysTaken_ = 0;

    bool controllersStarted_ = false;
    std::map<SDL_JoystickID, SdlGameController> controllers_;
    std::optional<Clock::time_point> titleMessageEnds_;
    PictureSaver pictureSaver_;
    std::optional<HostSignals> signals_;  // its thread pushes SDL events: ended first
    bool restored_ = false;
};

void setHints() {
    // Stop signals are the host's own (host_signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window framebuffer as SDL's own, not one drawn through a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A windowed program: the compositor stays on, so desktops do not flicker.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
}

PixelSize firstWindowSize() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return startingWindowSize(1280, 960);
    return startingWindowSize(usable.w, usable.h);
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
    setHints();
    auto sdl = std::make_unique<SdlLibrary>(SDL_INIT_VIDEO);
    if (!sdl->started()) {
        whyNot = std::string("cannot open the display: ") + SDL_GetError();
        return nullptr;
    }
    reportLostXConnection();
    const PixelSize size = firstWindowSize();
    SdlWindow window(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                      size.height,
                                      SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window) {
        whyNot = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window.get(), kMinimumWindowWidth, kMinimumWindowHeight);
    for (Uint32 ignored : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL})
        SDL_EventState(ignored, SDL_IGNORE);

    std::string noPresenter;
    std::unique_ptr<Presenter> presenter = makePresenter(window.get(), options.presentation, noPresenter);
    if (!presenter) {
        whyNot = "cannot draw in a window: " + noPresenter;
        return nullptr;
    }
    try {
        return std::make_unique<WindowHost>(std::move(sdl), std::move(window), std::move(presenter), options);
    } catch (const std::exception& error) {
        whyNot = std::string("cannot start the window host: ") + error.what();
        return nullptr;
    }
}

}  // namespace glow
