#pragma once

// Ways of getting the screen's pixels into the window. The window
// framebuffer (SDL's on X11, the host's own on Wayland) costs next to nothing
// while idle and sends only the changed rectangle, which suits machines
// without graphics hardware; a hardware renderer does the scaling on the GPU.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/hosts/window/notice_overlay.h"
#include "platform/hosts/window/picker_overlay.h"
#include "platform/hosts/window/window_host.h"
#include "platform/screen/frame_scaling.h"
#include "platform/screen/screen.h"

namespace glow {

class Presenter {
public:
    virtual ~Presenter() = default;

    virtual Presentation kind() const = 0;
    // Shows the screen: all of it when `everything`, else at least `changed`.
    // Throws HostError when the window cannot be drawn on.
    virtual void present(const Screen& screen, const ChangedArea& changed, bool everything) = 0;
    // The drawable changed size, or the graphics device lost its contents.
    virtual void invalidate() = 0;
    // Why the display can no longer be drawn on (its connection broke), or
    // empty: SDL reports a lost Wayland compositor as a plain quit.
    virtual std::string displayLost() const { return {}; }

    // Shows `notice` over the frame from the next present on (drawn in
    // the window only), or none. The next present must draw everything.
    void setNotice(std::optional<Notice> notice) { notice_ = std::move(notice); }
    // Shows the pickers over the frame or beside it from the next present
    // on, or none. The next present must draw everything.
    void setPickers(std::optional<PickerOverlay> pickers) {
        pickers_ = std::move(pickers);
        ++pickersShown_;
    }

protected:
    const std::optional<Notice>& notice() const { return notice_; }
    const std::optional<PickerOverlay>& pickers() const { return pickers_; }
    // Changes with every setPickers: for a presenter that keeps them drawn.
    std::uint64_t pickersShown() const { return pickersShown_; }

private:
    std::optional<Notice> notice_;
    std::optional<PickerOverlay> pickers_;
    std::uint64_t pickersShown_ = 0;
};

// Drawable pixels per window unit of `window`: above 1 where the desktop
// scales windows (HiDPI on Wayland and elsewhere); 1 on X11.
double pixelsPerUnit(SDL_Window* window);
// The drawable pixel at (x, y) in window units of `window`, as the mouse
// gives its place.
PixelPoint drawablePixelOf(SDL_Window* window, int x, int y);

// The framebuffer of `window`, or nullptr with the reason.
std::unique_ptr<Presenter> makeFramebufferPresenter(SDL_Window* window, std::string& whyNot);
// The framebuffer of a window on Wayland, drawn into shared memory by the
// host itself (SDL has none there), or nullptr with the reason.
std::unique_ptr<Presenter> makeWaylandPresenter(SDL_Window* window, std::string& whyNot);

// A renderer for `window`; with `hardwareOnly`, nullptr unless it draws on
// graphics hardware. nullptr with the reason when none can be made.
std::unique_ptr<Presenter> makeRendererPresenter(SDL_Window* window, bool hardwareOnly, std::string& whyNot);

// The presentation asked for; automatic picks the renderer where graphics
// hardware draws it and the framebuffer elsewhere.
std::unique_ptr<Presenter> makePresenter(SDL_Window* window, Presentation wanted, std::string& whyNot);

}  // namespace glow
