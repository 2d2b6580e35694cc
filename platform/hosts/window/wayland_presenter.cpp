// The window framebuffer on Wayland, where SDL 2.26 has none of its own: its
// stand-in draws a texture of the whole window through OpenGL (Mesa on the
// CPU where there is no graphics hardware) and commits all of the surface
// at every blink. Here the frame is scaled on the CPU into shared-memory
// buffers of the window's pixels, at the desktop's scale, with only the
// changed rectangle damaged. They go to a surface of the host's own over
// SDL's (a subsurface that takes no input): SDL damages the whole of its
// own surface after each frame shown on it, so that surface gets one black
// picture a size and keeps it.

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/host.h"
#include "platform/hosts/window/presenter.h"
#include "platform/screen/frame_scaling.h"

namespace glow {
namespace {

// Buffers the compositor may hold at once before the host waits for one.
constexpr std::size_t kMostBuffers = 3;
constexpr int kBytesPerPixel = 4;

[[noreturn]] void fail(const std::string& what) { throw HostError("cannot draw in the window: " + what); }

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

// One picture of the window's size in shared memory, XRGB8888.
class ShmBuffer {
public:
    ShmBuffer(wl_shm* shm, int width, int height) : width_(width), height_(height) {
        bytes_ = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kBytesPerPixel;
        const int file = memfd_create("glowmarquint-frame", MFD_CLOEXEC);
        if (file < 0) fail(std::string("no shared memory: ") + std::strerror(errno));
        if (ftruncate(file, static_cast<off_t>(bytes_)) != 0) {
            close(file);
            fail(std::string("no shared memory: ") + std::strerror(errno));
        }
        void* memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (memory == MAP_FAILED) {
            close(file);
            fail(std::string("cannot map shared memory: ") + std::strerror(errno));
        }
        pixels_ = static_cast<Colour32*>(memory);
        wl_shm_pool* pool = wl_shm_create_pool(shm, file, static_cast<std::int32_t>(bytes_));
        buffer_ =
            wl_shm_pool_create_buffer(pool, 0, width, height, width * kBytesPerPixel, WL_SHM_FORMAT_XRGB8888);
        // The buffer keeps the pool's memory.
        wl_shm_pool_destroy(pool);
        close(file);
        wl_buffer_add_listener(buffer_, &kListener, this);
    }
    ~ShmBuffer() {
        wl_buffer_destroy(buffer_);
        munmap(pixels_, bytes_);
    }
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }
    Colour32* pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }

    bool busy = false;  // the compositor holds it
    bool fresh = true;  // to be drawn whole, beside the frame too
    PixelRect stale;    // of the frame: what changed since it was last drawn

private:
    static void released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }
    static constexpr wl_buffer_listener kListener = {released};

    int width_;
    int height_;
    std::size_t bytes_ = 0;
    Colour32* pixels_ = nullptr;
    wl_buffer* buffer_ = nullptr;
};

// The connection's objects of the presenter's own, on an event queue of its
// own: SDL reads the connection, this code takes its buffers' releases.
struct Connection {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_display* wrapper = nullptr;  // the display with the queue set
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (shm != nullptr) wl_shm_destroy(shm);
        if (compositor != nullptr) wl_compositor_destroy(compositor);
        if (subcompositor != nullptr) wl_subcompositor_destroy(subcompositor);
        if (registry != nullptr) wl_registry_destroy(registry);
        if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
        if (queue != nullptr) wl_event_queue_destroy(queue);
    }

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* connection = static_cast<Connection*>(data);
        if (connection->shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0)
            connection->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        if (connection->compositor == nullptr && std::strcmp(interface, wl_compositor_interface.name) == 0) {
            connection->compositor = static_cast<wl_compositor*>(wl_registry_bind(
                registry, name, &wl_compositor_interface, std::min<std::uint32_t>(version, 4)));
        }
        if (connection->subcompositor == nullptr &&
            std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
            connection->subcompositor = static_cast<wl_subcompositor*>(
                wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
        }
    }
    static void globalRemoved(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener = {global, globalRemoved};

    // Whether the compositor offers shared memory; the reason where not.
    bool open(wl_display* of, std::string& whyNot) {
        display = of;
        queue = wl_display_create_queue(display);
        wrapper = queue != nullptr ? static_cast<wl_display*>(wl_proxy_create_wrapper(display)) : nullptr;
        if (wrapper == nullptr) {
            whyNot = "no Wayland event queue";
            return false;
        }
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
        registry = wl_display_get_registry(wrapper);
        wl_registry_add_listener(registry, &kRegistryListener, this);
        if (wl_display_roundtrip_queue(display, queue) < 0 || shm == nullptr || compositor == nullptr ||
            subcompositor == nullptr) {
            whyNot = "the Wayland compositor offers no shared memory or no subsurfaces";
            return false;
        }
        return true;
    }

    void check() const {
        if (const int error = wl_display_get_error(display); error != 0)
            throw HostError(std::string("the Wayland connection failed: ") + std::strerror(error));
    }
};

class WaylandPresenter final : public Presenter {
public:
    WaylandPresenter(SDL_Window* window, wl_surface* sdlSurface, std::unique_ptr<Connection> connection)
        : window_(window), sdlSurface_(sdlSurface), connection_(std::move(connection)) {
        surface_ = wl_compositor_create_surface(connection_->compositor);
        subsurface_ = wl_subcompositor_get_subsurface(connection_->subcompositor, surface_, sdlSurface_);
        wl_subsurface_set_position(subsurface_, 0, 0);
        // Its pictures show as they come, not with SDL's surface's.
        wl_subsurface_set_desync(subsurface_);
        // Pointer events go through to SDL's surface beneath.
        wl_region* none = wl_compositor_create_region(connection_->compositor);
        wl_surface_set_input_region(surface_, none);
        wl_region_destroy(none);
    }
    ~WaylandPresenter() override {
        wl_subsurface_destroy(subsurface_);
        wl_surface_destroy(surface_);
        buffers_.clear();
        wl_display_flush(connection_->display);
    }
    WaylandPresenter(const WaylandPresenter&) = delete;
    WaylandPresenter& operator=(const WaylandPresenter&) = delete;

    Presentation kind() const override { return Presentation::framebuffer; }
    void invalidate() override { valid_ = false; }
    std::string displayLost() const override {
        if (wl_display_get_error(connection_->display) == 0) return {};
        return "lost the connection to the Wayland compositor";
    }

    void present(const Screen& screen, const ChangedArea& changed, bool everything) override {
        connection_->check();
        PixelSize units;
        PixelSize pixels;
        SDL_GetWindowSize(window_, &units.width, &units.height);
        SDL_GetWindowSizeInPixels(window_, &pixels.width, &pixels.height);
        if (pixels.width <= 0 || pixels.height <= 0) return;
        if (pixels != size_) layOut(screen, units, pixels);

        const bool whole = everything || !valid_;
        const PixelRect area =
            whole ? PixelRect{0, 0, frame_.width, frame_.height} : scaler_.frameAreaOf(changed);
        if (area.empty()) return;

        // Beside the frame (the pickers in a bar) only a present of
        // everything draws: then each buffer is drawn whole at its turn.
        if (whole) {
            for (const auto& each : buffers_)
                each->fresh = true;
        }
        ShmBuffer& buffer = freeBuffer();
        draw(
            buffer, screen,
            whole || buffer.fresh ? PixelRect{0, 0, frame_.width, frame_.height} : unite(buffer.stale, area));
        for (const auto& other : buffers_) {
            if (other.get() != &buffer) other->stale = unite(other->stale, area);
        }

        wl_surface_attach(surface_, buffer.buffer(), 0, 0);
        if (whole) {
            damage({0, 0, size_.width, size_.height});
        } else {
            damage({frame_.x + area.x, frame_.y + area.y, area.width, area.height});
        }
        wl_surface_commit(surface_);
        // The frame's decorations (libdecor's subsurfaces) show with SDL's
        // surface's next picture; SDL asks for it as an exposure, which
        // presents everything.
        if (whole) wl_surface_commit(sdlSurface_);
        buffer.busy = true;
        if (wl_display_flush(connection_->display) < 0 && errno != EAGAIN) connection_->check();
        valid_ = true;
    }

private:
    // Buffers of the window's new size.
    void layOut(const Screen& screen, const PixelSize& units, const PixelSize& pixels) {
        // Buffers of the old size go once the compositor lets go of them;
        // destroying one it holds is allowed, its picture stays until the next.
        buffers_.clear();
        size_ = pixels;
        scale_ = units.width > 0 ? std::max(1, pixels.width / units.width) : 1;
        frame_ = frameRect(pixels.width, pixels.height);
        scaler_.resize(frame_.width, frame_.height);
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            const Rgb8 colour = widenColour(screen.palette()[i]);
            colours_[i] =
                0xff000000u | (Colour32{colour.r} << 16) | (Colour32{colour.g} << 8) | Colour32{colour.b};
        }
        valid_ = false;

        // SDL's surface: black at the new size, under the frame.
        backing_ = std::make_unique<ShmBuffer>(connection_->shm, pixels.width, pixels.height);
        std::fill_n(backing_->pixels(),
                    static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height),
                    0xff000000u);
        wl_surface_set_buffer_scale(surface_, scale_);
        wl_surface_set_buffer_scale(sdlSurface_, scale_);
        wl_surface_attach(sdlSurface_, backing_->buffer(), 0, 0);
        wl_surface_damage(sdlSurface_, 0, 0, units.width, units.height);
        wl_surface_commit(sdlSurface_);
    }

    // A buffer the compositor does not hold: one it let go of, a new one,
    // or the first it lets go of.
    ShmBuffer& freeBuffer() {
        wl_display_dispatch_queue_pending(connection_->display, connection_->queue);
        for (;;) {
            for (const auto& buffer : buffers_) {
                if (!buffer->busy) return *buffer;
            }
            if (buffers_.size() < kMostBuffers) {
                return *buffers_.emplace_back(
                    std::make_unique<ShmBuffer>(connection_->shm, size_.width, size_.height));
            }
            if (wl_display_roundtrip_queue(connection_->display, connection_->queue) < 0)
                connection_->check();
        }
    }

    // Brings `area` of the frame up to date in `buffer`, with the notice over it.
    void draw(ShmBuffer& buffer, const Screen& screen, const PixelRect& area) {
        Colour32* pixels = buffer.pixels();
        const int pitch = buffer.width();
        const bool fresh = buffer.fresh;
        if (fresh)
            std::fill_n(pixels, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(buffer.height()),
                        0xff000000u);
        Colour32* frame = pixels + static_cast<std::ptrdiff_t>(frame_.y) * pitch + frame_.x;
        scaler_.draw(screen.pixels(), colours_, area, frame, pitch);
        if (pickers()) {
            const PixelRect drawn{frame_.x + area.x, frame_.y + area.y, area.width, area.height};
            copyPickerOverlay(*pickers(), fresh ? PixelRect{0, 0, size_.width, size_.height} : drawn, pixels,
                              pitch);
        }
        if (notice()) {
            const PlacedNotice placed = placeNotice(*notice(), frame_.width, frame_.height);
            if (!placed.area.empty()) {
                Colour32* box = frame + static_cast<std::ptrdiff_t>(placed.area.y) * pitch + placed.area.x;
                drawNotice(placed.glyphs, placed.layout, placed.area, 0xff000000u | kNoticeInk,
                           0xff000000u | kNoticePaper, box, pitch);
            }
        }
        buffer.fresh = false;
        buffer.stale = {};
    }

    void damage(const PixelRect& rect) const {
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >=
            WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
            wl_surface_damage_buffer(surface_, rect.x, rect.y, rect.width, rect.height);
        } else {
            // In window units: whole units around the pixels.
            const int left = rect.x / scale_;
            const int top = rect.y / scale_;
            const int right = (rect.x + rect.width + scale_ - 1) / scale_;
            const int bottom = (rect.y + rect.height + scale_ - 1) / scale_;
            wl_surface_damage(surface_, left, top, right - left, bottom - top);
        }
    }

    SDL_Window* window_;
    wl_surface* sdlSurface_;
    std::unique_ptr<Connection> connection_;
    wl_surface* surface_ = nullptr;  // the frame's, over SDL's
    wl_subsurface* subsurface_ = nullptr;
    // Ended before the connection.
    std::unique_ptr<ShmBuffer> backing_;  // SDL's surface's picture
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
    PixelSize size_;
    int scale_ = 1;
    PixelRect frame_;
    FrameScaler scaler_;
    ColourTable colours_{};
    bool valid_ = false;
};

}  // namespace

std::unique_ptr<Presenter> makeWaylandPresenter(SDL_Window* window, std::string& whyNot) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) {
        whyNot = "the window is not on Wayland";
        return nullptr;
    }
    auto connection = std::make_unique<Connection>();
    if (!connection->open(info.info.wl.display, whyNot)) return nullptr;
    return std::make_unique<WaylandPresenter>(window, info.info.wl.surface, std::move(connection));
}

}  // namespace glow
