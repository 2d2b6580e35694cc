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
#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

#include "platform/hosts/desktop/screen_pictures.h"
#include "platform/hosts/window/key_translation.h"
#include "platform/hosts/window/picture_scaling.h"
#include "platform/hosts/window/presenter.h"
#include "platform/hosts/window/stop_signals.h"
#include "platform/hosts/window/x11_display.h"
#include "platform/local_clock.h"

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
    WindowHost(SDL_Window* window, std::unique_ptr<Presenter> presenter, WindowHostOptions options)
        : window_(window), presenter_(std::move(presenter)), options_(std::move(options)) {
        wakeEventType_ = SDL_RegisterEvents(1);
        stopSignals_ = std::make_unique<StopSignals>([type = wakeEventType_] {
            SDL_Event wake{};
            wake.type = type;
            SDL_PushEvent(&wake);
        });
    }
    ~WindowHost() override { restoreTextMode(); }

    void openDisplay(const Screen& screen) override {
        screen_ = &screen;
        presented_.fill(0);
        presentEverything_ = true;
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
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
            SDL_SetWindowTitle(window_, kTitle);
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
        stopSignals_.reset();
        for (auto& [id, controller] : controllers_)
            SDL_GameControllerClose(controller);
        controllers_.clear();
        presenter_.reset();
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_Quit();
    }

private:
    KeyText takeKey() {
        KeyText key = std::move(keys_.front());
        keys_.pop_front();
        ++keysTaken_;
        return key;
    }

    void throwIfStopped() const {
        if (const int signal = stopSignals_->caughtSignal(); signal != 0) throw RunStopped(128 + signal);
    }

    void presentIfChanged() {
        if (screen_ == nullptr) return;
        if (!presentEverything_ && screen_->revision() == presentedRevision_) return;
        const ChangedArea changed = differingArea(presented_, screen_->pixels());
        if (presentEverything_ || !changed.empty()) {
            presenter_->present(*screen_, changed, presentEverything_);
            if (options_.onPresent) options_.onPresent({keysTaken_, Clock::now(), presenter_->kind()});
        }
        presented_ = screen_->pixels();
        presentedRevision_ = screen_->revision();
        presentEverything_ = false;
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
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    presentEverything_ = true;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                presenter_->invalidate();
                presentEverything_ = true;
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
            case HostInput::Kind::toggleFullscreen: {
                const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
                SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
                presenter_->invalidate();
                presentEverything_ = true;
                break;
            }
            case HostInput::Kind::saveScreen: saveScreen(); break;
        }
    }

    void saveScreen() {
        if (screen_ == nullptr) return;
        const std::string title = std::string(kTitle) + " - " + pictureSaver_.save(*screen_).text();
        SDL_SetWindowTitle(window_, title.c_str());
        titleMessageEnds_ = Clock::now() + kTitleMessageTime;
    }

    void openController(int deviceIndex) {
        if (!SDL_IsGameController(deviceIndex)) return;
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        if (controller == nullptr) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (!controllers_.emplace(id, controller).second) SDL_GameControllerClose(controller);
    }

    void closeController(SDL_JoystickID id) {
        const auto found = controllers_.find(id);
        if (found == controllers_.end()) return;
        SDL_GameControllerClose(found->second);
        controllers_.erase(found);
    }

    SDL_Window* window_;
    std::unique_ptr<Presenter> presenter_;
    WindowHostOptions options_;
    std::unique_ptr<StopSignals> stopSignals_;
    Uint32 wakeEventType_ = 0;

    const Screen* screen_ = nullptr;
    ScreenPixels presented_{};
    std::uint64_t presentedRevision_ = 0;
    bool presentEverything_ = true;

    KeyTranslator translator_;
    std::vector<HostInput> inputs_;
    std::deque<KeyText> keys_;
    std::uint64_t keysTaken_ = 0;

    bool controllersStarted_ = false;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    std::optional<Clock::time_point> titleMessageEnds_;
    PictureSaver pictureSaver_;
    bool restored_ = false;
};

void setHints() {
    // Stop signals are the host's own (stop_signals.h).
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
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        whyNot = std::string("cannot open the display: ") + SDL_GetError();
        return nullptr;
    }
    reportLostXConnection();
    const PixelSize size = firstWindowSize();
    SDL_Window* window =
        SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        whyNot = std::string("cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, kMinimumWindowWidth, kMinimumWindowHeight);
    for (Uint32 ignored : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL})
        SDL_EventState(ignored, SDL_IGNORE);

    std::string noPresenter;
    std::unique_ptr<Presenter> presenter = makePresenter(window, options.presentation, noPresenter);
    if (!presenter) {
        whyNot = "cannot draw in a window: " + noPresenter;
        SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    try {
        return std::make_unique<WindowHost>(window, std::move(presenter), options);
    } catch (const std::exception& error) {
        whyNot = std::string("cannot start the window host: ") + error.what();
        SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
}

}  // namespace glow
