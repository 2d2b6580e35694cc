// An SDL renderer: the screen goes into a 320 x 200 texture, is enlarged
// without smoothing into a render target of the whole prescale factor, and
// that is drawn smoothly into the 4:3 frame rectangle.

#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/hosts/window/presenter.h"
#include "platform/hosts/window/sdl_owners.h"
#include "platform/screen/frame_scaling.h"

namespace glow {
namespace {

constexpr int kGlRenderer = 0x1F01;  // GL_RENDERER of glGetString

// OpenGL that Mesa or others draw on the CPU: slower than the framebuffer
// and costly while idle.
bool drawsInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // A renderer that cannot be asked counts as software, so a caller wanting hardware turns it
    // down.
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0) return true;
    // The first six letters also match SDL's "opengles2". Other back ends without the software
    // flag count as hardware, as only OpenGL is known to hide a CPU rasterizer behind an
    // accelerated renderer.
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    // The lookup and the call need the renderer's OpenGL context to be current, so this check
    // belongs right after the renderer is made. A missing function or name leaves the answer at
    // hardware.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
    if (name == nullptr) return false;
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "swrast"}) {
        if (std::strstr(name, software) != nullptr) return true;
    }
    return false;
}

// Keeps the screen in a texture between presents, so that a present uploads only what changed but
// composes the window anew from the textures. valid_ ties the steps together: while it is false
// the textures are made again and the whole screen is uploaded.
class RendererPresenter final : public Presenter {
public:
    explicit RendererPresenter(SdlRenderer renderer) : renderer_(std::move(renderer)) {}

    Presentation kind() const override { return Presentation::renderer; }
    // Only marks the textures as stale; the next present replaces them, so no SDL call happens
    // here.
    void invalidate() override { valid_ = false; }

    void present(const Screen& screen, const ChangedArea& changed, bool everything) override {
        int width = 0;
        int height = 0;
        SDL_Renderer* renderer = renderer_.get();
        if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) fail("cannot size the frame");
        const PixelRect frame = frameRect(width, height);
        const int prescale = prescaleFactor(frame.width, frame.height);
        // Must come before `whole` is worked out: makeTextures clears valid_, which turns a
        // present of a small change into a full upload. The new texture would otherwise show
        // undefined pixels outside that change.
        if (!valid_ || !screenTexture_ || prescale != prescale_) makeTextures(prescale);

        const bool whole = everything || !valid_;
        const ChangedArea area = whole ? ChangedArea{0, 0, kScreenWidth, kScreenHeight} : changed;
        // With nothing changed the upload is skipped, yet the window is still drawn, from the
        // texture's earlier contents.
        if (!area.empty()) upload(screen, area);

        if (enlarged_) {
            check(SDL_SetRenderTarget(renderer, enlarged_.get()), "cannot draw into the enlarged frame");
            check(SDL_RenderCopy(renderer, screenTexture_.get(), nullptr, nullptr),
                  "cannot enlarge the frame");
            // Back to the window before clearing, or the clear would wipe the enlarged picture and
            // nothing would reach the window.
            check(SDL_SetRenderTarget(renderer, nullptr), "cannot draw into the window");
        }
        check(SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255), "cannot choose black");
        // SDL does not promise the back buffer's contents after a present, so each one starts from
        // black. This also gives the bars around the frame.
        check(SDL_RenderClear(renderer), "cannot clear the window");
        const SDL_Rect destination{frame.x, frame.y, frame.width, frame.height};
        SDL_Texture* shown = enlarged_ ? enlarged_.get() : screenTexture_.get();
        check(SDL_RenderCopy(renderer, shown, nullptr, &destination), "cannot draw the frame");
        // Drawn after the frame to lie over it, with the notice last and so on top of the pickers.
        if (pickers()) drawPickers();
        if (notice()) drawNoticeOver(frame);
        SDL_RenderPresent(renderer);
        // Set only once every step has worked: a failure on the way after new textures were made
        // leaves it false, and the next present starts over.
        valid_ = true;
    }

private:
    [[noreturn]] static void fail(const char* what) {
        // SDL_GetError holds the latest failure, so it is read here before another SDL call can
        // replace it.
        throw HostError(std::string(what) + ": " + SDL_GetError());
    }
    static void check(int result, const char* what) {
        if (result != 0) fail(what);
    }

    // Drops the old textures before making new ones, the notice's and the pickers' too, since a
    // lost device takes their contents along. Those two are made again when next drawn. A prescale
    // of 4 gives an enlarged texture of 1280 x 800.
    void makeTextures(int prescale) {
        SDL_Renderer* renderer = renderer_.get();
        enlarged_.reset();
        noticeTexture_.reset();
        pickersTexture_.reset();
        screenTexture_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight));
        if (!screenTexture_) fail("cannot make the screen texture");
        check(SDL_SetTextureScaleMode(screenTexture_.get(), SDL_ScaleModeNearest), "cannot set the scaling");
        // Without a render target (none supported, or none to be had) the
        // one scale is a smooth one from 320 x 200.
        if (SDL_RenderTargetSupported(renderer)) {
            // A failure here is no error: enlarged_ stays empty and present draws straight from
            // the screen texture.
            enlarged_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                              kScreenWidth * prescale, kScreenHeight * prescale));
        }
        // Comes after the nearest setting above, because without enlarged_ it replaces that
        // setting on the screen texture.
        check(
            SDL_SetTextureScaleMode(enlarged_ ? enlarged_.get() : screenTexture_.get(), SDL_ScaleModeLinear),
            "cannot set the scaling");
        prescale_ = prescale;
        upload_.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
        valid_ = false;
    }

    // Converts the pixels of `area` to colours and sends that rectangle alone; right and bottom
    // are exclusive. Pixels outside keep the colours they had, so a palette change shows only
    // where `area` covers it.
    void upload(const Screen& screen, const ChangedArea& area) {
        ColourTable colours{};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const Rgb8 colour = widenColour(screen.palette()[i]);
            colours[i] =
                0xff000000u | (Colour32{colour.r} << 16) | (Colour32{colour.g} << 8) | Colour32{colour.b};
        }
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                const std::size_t index = pixelIndex(x, y);
                upload_[index] = colours[screen.pixels()[index]];
            }
        }
        const SDL_Rect rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
        // upload_ is laid out as the full screen, so the rectangle starts inside it and the pitch
        // is a full row: an area at left 8, top 2 starts at 2 * 320 + 8 = 648, with 1280 bytes
        // from row to row.
        const Colour32* first = upload_.data() + area.top * kScreenWidth + area.left;
        check(SDL_UpdateTexture(screenTexture_.get(), &rect, first, kScreenWidth * 4),
              "cannot fill the texture");
    }

    // The pickers, from a texture of their own made again when they change.
    void drawPickers() {
        const PickerOverlay& overlay = *pickers();
        if (overlay.area.empty()) return;
        // The count of setPickers calls stands in for comparing pixels. The test for an empty
        // texture covers the time after makeTextures, when the count may be unchanged.
        if (!pickersTexture_ || pickersTextureShows_ != pickersShown()) {
            pickersTexture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                                    SDL_TEXTUREACCESS_STATIC, overlay.area.width,
                                                    overlay.area.height));
            if (!pickersTexture_) fail("cannot make the pickers' texture");
            check(SDL_UpdateTexture(pickersTexture_.get(), nullptr, overlay.pixels.data(),
                                    overlay.area.width * 4),
                  "cannot fill the pickers' texture");
            pickersTextureShows_ = pickersShown();
        }
        // The overlay's area is in drawable pixels already, border included, so the frame's offset
        // is not added as it is for the notice.
        const SDL_Rect destination{overlay.area.x, overlay.area.y, overlay.area.width, overlay.area.height};
        check(SDL_RenderCopy(renderer_.get(), pickersTexture_.get(), nullptr, &destination),
              "cannot draw the pickers");
    }

    // The notice, from a texture of its own made again when it changes.
    void drawNoticeOver(const PixelRect& frame) {
        const PlacedNotice placed = placeNotice(*notice(), frame.width, frame.height);
        if (placed.area.empty()) return;
        SDL_Renderer* renderer = renderer_.get();
        // Glyphs and box size are enough to tell notices apart: the height is 12 times the glyph
        // scale, so an equal height means equal scale, and the colours are fixed.
        if (!noticeTexture_ || placed.glyphs != noticeGlyphs_ || placed.area.width != noticeSize_.width ||
            placed.area.height != noticeSize_.height) {
            noticeTexture_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                   SDL_TEXTUREACCESS_STATIC, placed.area.width,
                                                   placed.area.height));
            if (!noticeTexture_) fail("cannot make the notice's texture");
            std::vector<Colour32> pixels(static_cast<std::size_t>(placed.area.width) *
                                         static_cast<std::size_t>(placed.area.height));
            // The colour constants have no alpha, and SDL blends ARGB textures by default, so
            // without 0xff on top the notice would be invisible.
            drawNotice(placed.glyphs, placed.layout, placed.area, 0xff000000u | kNoticeInk,
                       0xff000000u | kNoticePaper, pixels.data(), placed.area.width);
            check(SDL_UpdateTexture(noticeTexture_.get(), nullptr, pixels.data(), placed.area.width * 4),
                  "cannot fill the notice's texture");
            noticeGlyphs_ = placed.glyphs;
            noticeSize_ = {placed.area.width, placed.area.height};
        }
        const SDL_Rect destination{frame.x + placed.area.x, frame.y + placed.area.y, placed.area.width,
                                   placed.area.height};
        check(SDL_RenderCopy(renderer, noticeTexture_.get(), nullptr, &destination),
              "cannot draw the notice");
    }

    SdlRenderer renderer_;  // declared first: ended after its textures
    SdlTexture screenTexture_;
    SdlTexture enlarged_;
    SdlTexture noticeTexture_;
    SdlTexture pickersTexture_;
    std::uint64_t pickersTextureShows_ = 0;
    std::string noticeGlyphs_;
    PixelSize noticeSize_;
    int prescale_ = 0;
    // The whole screen in texture colours, kept between presents to spare an allocation for each
    // upload.
    std::vector<Colour32> upload_;
    bool valid_ = false;
};

}  // namespace

// Tries an accelerated renderer with vsync first; any renderer will do as a second choice, unless
// hardware is required. whyNot is written only on failure.
std::unique_ptr<Presenter> makeRendererPresenter(SDL_Window* window, bool hardwareOnly, std::string& whyNot) {
    SdlRenderer renderer(
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!renderer && !hardwareOnly) renderer.reset(SDL_CreateRenderer(window, -1, 0));
    if (!renderer) {
        whyNot = std::string("no renderer: ") + SDL_GetError();
        return nullptr;
    }
    // Returning here also destroys the renderer through its owner, which leaves the window free
    // for another presenter.
    if (hardwareOnly && drawsInSoftware(renderer.get())) {
        whyNot = "the renderer draws in software";
        return nullptr;
    }
    return std::make_unique<RendererPresenter>(std::move(renderer));
}

}  // namespace glow
