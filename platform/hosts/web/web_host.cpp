// The web host: the editor in a browser page, compiled to WebAssembly.
//
// Supports: the page's canvas showing the screen (page.html draws it at 4:3
// with sharp pixels, honouring the device's pixel ratio), presented only when
// the pixels changed; pollKey giving control back to the browser (Asyncify)
// until the next input or the next half-second boundary of the local clock;
// keys from KeyboardEvent (page_input.h), game pads through the Gamepad
// API, the on-screen pad of touch screens; Ctrl+S and the page's button
// saving the screen as an indexed PNG download; Alt+Enter and the page's
// button toggling full screen.
// Does not support: mouse input on the picture; composed text from input
// methods (IME) and virtual keyboards that send no key values.

#include "platform/hosts/web/web_host.h"

#include <emscripten.h>

#include <array>
#include <cstdint>
#include <deque>

#include "platform/hosts/web/page_input.h"
#include "platform/hosts/window/picture_scaling.h"
#include "platform/numbers.h"
#include "platform/reference_data.h"

// The page's side (page_bridge.js).
extern "C" {
void glow_page_open();
void glow_page_present(const std::uint8_t* rgba, int left, int top, int right, int bottom);
void glow_page_wait();
double glow_page_local_milliseconds();
void glow_page_save_picture(const std::uint8_t* pixels, const std::uint8_t* palette);
void glow_page_toggle_full_screen();
void glow_page_close();
void glow_page_run_ended(int exitStatus);
}

namespace glow {
namespace {

class WebHost;
WebHost* activeHost = nullptr;

class WebHost final : public Host {
public:
    WebHost() { activeHost = this; }
    ~WebHost() override {
        restoreTextMode();
        if (activeHost == this) activeHost = nullptr;
    }

    void openDisplay(const Screen& screen) override {
        screen_ = &screen;
        presentEverything_ = true;
        glow_page_open();
    }

    KeyText pollKey() override {
        if (closed_) throw HostError("the page was closed");
        if (auto key = takeKey()) return *key;
        present();
        glow_page_wait();
        return takeKey().value_or(KeyText());
    }

    float clockSeconds() override {
        const auto hundredths = static_cast<int>(glow_page_local_milliseconds() / 10.0);
        return clockSecondsFromHundredths(hundredths % kHundredthsPerDay);
    }

    void restoreTextMode() override {
        if (closed_) return;
        closed_ = true;
        inputs_.clear();
        glow_page_close();
    }

    void take(PageInput input) {
        if (!closed_) inputs_.push_back(std::move(input));
    }

    PadAxisKeys& padAxes() { return padAxes_; }

private:
    // The oldest queued key; host actions queued before it are carried out
    // on the way, so that they happen in the order they were asked for.
    std::optional<KeyText> takeKey() {
        while (!inputs_.empty()) {
            PageInput input = std::move(inputs_.front());
            inputs_.pop_front();
            switch (input.kind) {
                case PageInput::Kind::key: return std::move(input.key);
                case PageInput::Kind::saveScreen: savePicture(); break;
                case PageInput::Kind::toggleFullScreen: glow_page_toggle_full_screen(); break;
            }
        }
        return std::nullopt;
    }

    // Sends the pixels that changed since the last present; the page keeps
    // the others.
    void present() {
        if (screen_ == nullptr) return;
        if (!presentEverything_ && presentedRevision_ == screen_->revision()) return;
        const ScreenPixels& pixels = screen_->pixels();
        const ChangedArea changed = presentEverything_ ? ChangedArea{0, 0, kScreenWidth, kScreenHeight}
                                                       : differingArea(presented_, pixels);
        if (!changed.empty()) {
            const std::array<std::uint8_t, 256 * 3> palette = widenedPalette();
            for (int y = changed.top; y < changed.bottom; ++y) {
                for (int x = changed.left; x < changed.right; ++x) {
                    const auto i = static_cast<std::size_t>(y * kScreenWidth + x);
                    const std::size_t entry = std::size_t{pixels[i]} * 3;
                    rgba_[i * 4] = palette[entry];
                    rgba_[i * 4 + 1] = palette[entry + 1];
                    rgba_[i * 4 + 2] = palette[entry + 2];
                    rgba_[i * 4 + 3] = 255;
                }
            }
            glow_page_present(rgba_.data(), changed.left, changed.top, changed.right, changed.bottom);
        }
        presented_ = pixels;
        presentedRevision_ = screen_->revision();
        presentEverything_ = false;
    }

    void savePicture() {
        if (screen_ == nullptr) return;
        const std::array<std::uint8_t, 256 * 3> palette = widenedPalette();
        glow_page_save_picture(screen_->pixels().data(), palette.data());
    }

    std::array<std::uint8_t, 256 * 3> widenedPalette() const {
        std::array<std::uint8_t, 256 * 3> widened{};
        for (std::size_t i = 0; i < 256; ++i) {
            const Rgb6& level = screen_->palette()[i];
            widened[i * 3] = widenLevel(level.r);
            widened[i * 3 + 1] = widenLevel(level.g);
            widened[i * 3 + 2] = widenLevel(level.b);
        }
        return widened;
    }

    const Screen* screen_ = nullptr;
    ScreenPixels presented_{};
    std::uint64_t presentedRevision_ = 0;
    bool presentEverything_ = true;
    std::array<std::uint8_t, kScreenWidth * kScreenHeight * 4> rgba_{};
    std::deque<PageInput> inputs_;
    PadAxisKeys padAxes_;
    bool closed_ = false;
};

void queueKey(KeyText key) {
    if (activeHost != nullptr && !key.empty()) activeHost->take(PageInput::keyText(std::move(key)));
}

}  // namespace

std::unique_ptr<Host> makeWebHost() { return std::make_unique<WebHost>(); }

void showRunEnded(int exitStatus) { glow_page_run_ended(exitStatus); }

}  // namespace glow

// What the page calls when input arrives; it wakes the waiting program
// afterwards.
extern "C" {

EMSCRIPTEN_KEEPALIVE void glow_page_pad_button(int index) {
    glow::queueKey(glow::keyTextOfStandardButton(index));
}

EMSCRIPTEN_KEEPALIVE void glow_page_pad_trigger(int pad, int index, float travel) {
    if (glow::activeHost == nullptr) return;
    if (const auto trigger = glow::triggerOfStandardIndex(index)) {
        if (auto key = glow::activeHost->padAxes().move(pad, *trigger, travel))
            glow::queueKey(std::move(*key));
    }
}

EMSCRIPTEN_KEEPALIVE void glow_page_pad_stick(int pad, float x, float y) {
    if (glow::activeHost == nullptr) return;
    glow::PadAxisKeys& axes = glow::activeHost->padAxes();
    if (auto key = axes.move(pad, glow::PadAxis::leftStickX, x)) glow::queueKey(std::move(*key));
    if (auto key = axes.move(pad, glow::PadAxis::leftStickY, y)) glow::queueKey(std::move(*key));
}

EMSCRIPTEN_KEEPALIVE void glow_page_pad_gone(int pad) {
    if (glow::activeHost != nullptr) glow::activeHost->padAxes().forget(pad);
}

EMSCRIPTEN_KEEPALIVE void glow_page_save() {
    if (glow::activeHost != nullptr) glow::activeHost->take({glow::PageInput::Kind::saveScreen, {}});
}

EMSCRIPTEN_KEEPALIVE int glow_page_key_down(const char*, const char*, int) { return 0; }
EMSCRIPTEN_KEEPALIVE int glow_page_key_up(const char*, const char*, int) { return 0; }
EMSCRIPTEN_KEEPALIVE void glow_page_focus_lost() {}

EMSCRIPTEN_KEEPALIVE int glow_page_prescale_factor(int width, int height) {
    return glow::prescaleFactor(width, height);
}
}
