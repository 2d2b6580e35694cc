// The window framebuffer: the frame is scaled on the CPU into SDL's window
// surface, and only the rectangle that shows the changed pixels is sent.

#include <vector>

#include "platform/host.h"
#include "platform/hosts/window/presenter.h"
#include "platform/screen/frame_scaling.h"

namespace glow {
namespace {

// Keeps the window's surface showing the editor's screen, with the pickers and the notice laid
// over it. Each present fetches the surface and lays the frame out afresh if the surface is new,
// resized or invalidated. It then draws the frame, pickers and notice in that order, later ones
// covering earlier ones, and sends the result. Layout decides whether pixels are written straight
// into the surface or drawn as ARGB and converted by SDL, and the colour table and scratch buffer
// follow that choice.
class FramebufferPresenter final : public Presenter {
public:
    explicit FramebufferPresenter(SDL_Window* window) : window_(window) {}

    Presentation kind() const override { return Presentation::framebuffer; }
    // The next present then runs the layout again, which also reads the palette afresh, and
    // repaints the whole window.
    void invalidate() override { valid_ = false; }

    void present(const Screen& screen, const ChangedArea& changed, bool everything) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) throw HostError(std::string("cannot draw in the window: ") + SDL_GetError());
        // The size is compared as well as the pointer, since SDL may put a new surface at the old
        // one's address after a resize.
        if (!valid_ || surface != surface_ || surface->w != surfaceSize_.width ||
            surface->h != surfaceSize_.height) {
            layOut(surface, screen);
        }
        // Read after the layout, which clears valid_, so a new surface is always painted whole.
        const bool whole = everything || !valid_;
        // Relative to the frame's corner, not the window's: with the frame at x 40, an area at x
        // 10 starts at window x 50.
        const PixelRect area =
            whole ? PixelRect{0, 0, frame_.width, frame_.height} : scaler_.frameAreaOf(changed);
        if (area.empty() && !whole) return;

        // Blackens the borders around the frame too, which the scaler never reaches.
        if (whole && SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) != 0) fail();
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) fail();
        // A failure is carried in drawn rather than thrown at once, so that the surface is
        // unlocked first.
        bool drawn = draw(surface, screen, area);
        // The pickers and the notice go over whatever was drawn, in the
        // window only.
        if (drawn) {
            drawn = drawPickersOn(
                surface, whole ? PixelRect{0, 0, surface->w, surface->h}
                               : PixelRect{frame_.x + area.x, frame_.y + area.y, area.width, area.height});
        }
        // Placed and drawn again on every present that draws, because the frame pixels just
        // written may have covered part of it.
        const PlacedNotice placed =
            notice() ? placeNotice(*notice(), frame_.width, frame_.height) : PlacedNotice{};
        if (drawn && !placed.area.empty()) drawn = drawNoticeOn(surface, placed);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (!drawn) fail();

        int sent = 0;
        if (whole) {
            sent = SDL_UpdateWindowSurface(window_);
        } else {
            // The notice needs a rectangle of its own, as it may lie outside the changed area;
            // without a notice only the first is sent.
            const SDL_Rect rects[] = {
                {frame_.x + area.x, frame_.y + area.y, area.width, area.height},
                {frame_.x + placed.area.x, frame_.y + placed.area.y, placed.area.width, placed.area.height}};
            sent = SDL_UpdateWindowSurfaceRects(window_, rects, placed.area.empty() ? 1 : 2);
        }
        if (sent != 0) throw HostError(std::string("cannot update the window: ") + SDL_GetError());
        // Set only after the update succeeded: if the first present after a layout throws, the
        // next one is whole again.
        valid_ = true;
    }

private:
    [[noreturn]] static void fail() {
        throw HostError(std::string("cannot draw in the window: ") + SDL_GetError());
    }

    // The pitch must be a multiple of 4 because the drawing code counts its row stride in whole
    // 32-bit pixels.
    bool writesDirectly(const SDL_Surface* surface) const {
        return surface->format->BytesPerPixel == 4 && surface->pitch % 4 == 0;
    }

    void layOut(SDL_Surface* surface, const Screen& screen) {
        surface_ = surface;
        surfaceSize_ = {surface->w, surface->h};
        frame_ = frameRect(surface->w, surface->h);
        scaler_.resize(frame_.width, frame_.height);
        const bool direct = writesDirectly(surface);
        // Direct drawing needs colours in the surface's own format; otherwise they are opaque
        // ARGB, so red 255, green 85, blue 0 becomes 0xffff5500.
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            const Rgb8 colour = widenColour(screen.palette()[i]);
            colours_[i] = direct ? SDL_MapRGB(surface->format, colour.r, colour.g, colour.b)
                                 : 0xff000000u | (Colour32{colour.r} << 16) | (Colour32{colour.g} << 8) |
                                       Colour32{colour.b};
        }
        if (direct) {
            scratch_.clear();
        } else {
            // Holds the whole frame, so a partial area keeps the same offsets here as in the
            // window.
            scratch_.assign(static_cast<std::size_t>(frame_.width) * static_cast<std::size_t>(frame_.height),
                            0);
        }
        valid_ = false;
    }

    // False when SDL could not convert the frame into the window's format.
    bool draw(SDL_Surface* surface, const Screen& screen, const PixelRect& area) {
        // Rows are stepped by pitch, in bytes, since a surface row may be longer than its pixels.
        auto* frameStart = static_cast<std::uint8_t*>(surface->pixels) +
                           static_cast<std::ptrdiff_t>(frame_.y) * surface->pitch +
                           static_cast<std::ptrdiff_t>(frame_.x) * surface->format->BytesPerPixel;
        if (writesDirectly(surface)) {
            scaler_.draw(screen.pixels(), colours_, area, reinterpret_cast<Colour32*>(frameStart),
                         surface->pitch / 4);
            return true;
        }
        // Other pixel formats: drawn as ARGB first, then converted by SDL.
        scaler_.draw(screen.pixels(), colours_, area, scratch_.data(), frame_.width);
        // The scaler was given the frame's start, so the area is found by offset: in a frame 640
        // wide, (8, 2) is entry 2 * 640 + 8 = 1288.
        const Colour32* from = scratch_.data() + static_cast<std::ptrdiff_t>(area.y) * frame_.width + area.x;
        std::uint8_t* to = frameStart + static_cast<std::ptrdiff_t>(area.y) * surface->pitch +
                           static_cast<std::ptrdiff_t>(area.x) * surface->format->BytesPerPixel;
        return SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_ARGB8888, from, frame_.width * 4,
                                 surface->format->format, to, surface->pitch) == 0;
    }

    // Draws the pickers' pixels inside `part` of the window; false when SDL
    // could not convert them into the window's format.
    bool drawPickersOn(SDL_Surface* surface, const PixelRect& part) const {
        if (!pickers()) return true;
        const PickerOverlay& overlay = *pickers();
        // Clipping to the surface as well keeps an overlay that reaches past the window's edge
        // from writing outside the pixels.
        const PixelRect clipped =
            intersection(intersection(part, overlay.area), {0, 0, surface->w, surface->h});
        if (clipped.empty()) return true;
        // Overlay pixels count from the overlay's own corner: 10 right and 2 down in one 50 wide
        // is entry 110.
        const Colour32* from = overlay.pixels.data() +
                               static_cast<std::ptrdiff_t>(clipped.y - overlay.area.y) * overlay.area.width +
                               (clipped.x - overlay.area.x);
        std::uint8_t* to = static_cast<std::uint8_t*>(surface->pixels) +
                           static_cast<std::ptrdiff_t>(clipped.y) * surface->pitch +
                           static_cast<std::ptrdiff_t>(clipped.x) * surface->format->BytesPerPixel;
        return SDL_ConvertPixels(clipped.width, clipped.height, SDL_PIXELFORMAT_ARGB8888, from,
                                 overlay.area.width * 4, surface->format->format, to, surface->pitch) == 0;
    }

    // False when SDL could not convert the notice into the window's format.
    bool drawNoticeOn(SDL_Surface* surface, const PlacedNotice& placed) {
        // Relative to the frame and not clipped here, so the box must already lie inside it.
        const PixelRect& area = placed.area;
        const int bytesPerPixel = surface->format->BytesPerPixel;
        auto* box = static_cast<std::uint8_t*>(surface->pixels) +
                    static_cast<std::ptrdiff_t>(frame_.y + area.y) * surface->pitch +
                    static_cast<std::ptrdiff_t>(frame_.x + area.x) * bytesPerPixel;
        // Each cast keeps the low 8 bits: 0x123456 gives 0x12, 0x34 and 0x56.
        const auto mapped = [&](Colour32 rgb) {
            return SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                              static_cast<Uint8>(rgb));
        };
        if (writesDirectly(surface)) {
            drawNotice(placed.glyphs, placed.layout, area, mapped(kNoticeInk), mapped(kNoticePaper),
                       reinterpret_cast<Colour32*>(box), surface->pitch / 4);
            return true;
        }
        std::vector<Colour32> argb(static_cast<std::size_t>(area.width) *
                                   static_cast<std::size_t>(area.height));
        drawNotice(placed.glyphs, placed.layout, area, 0xff000000u | kNoticeInk, 0xff000000u | kNoticePaper,
                   argb.data(), area.width);
        return SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                                 area.width * 4, surface->format->format, box, surface->pitch) == 0;
    }

    // Not owned: the window must outlive the presenter.
    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;  // owned by the window
    PixelSize surfaceSize_;
    PixelRect frame_;
    FrameScaler scaler_;
    // In the surface's format or in ARGB, as writesDirectly chose at the last layout.
    ColourTable colours_{};
    std::vector<Colour32> scratch_;
    bool valid_ = false;
};

}  // namespace

std::unique_ptr<Presenter> makeFramebufferPresenter(SDL_Window* window, std::string& whyNot) {
    // Asking for the surface here turns a window without one into a null result with a reason,
    // instead of an exception at the first present.
    if (SDL_GetWindowSurface(window) == nullptr) {
        whyNot = std::string("no window framebuffer: ") + SDL_GetError();
        return nullptr;
    }
    return std::make_unique<FramebufferPresenter>(window);
}

}  // namespace glow
