#pragma once

// SDL objects as owners that free them, so that every way out of a function
// (an error, an exception) cleans up.

#include <SDL.h>

#include <memory>

namespace glow {

template <auto destroy>
struct SdlDeleter {
    template <typename T>
    void operator()(T* object) const {
        destroy(object);
    }
};

using SdlWindow = std::unique_ptr<SDL_Window, SdlDeleter<SDL_DestroyWindow>>;
using SdlRenderer = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_DestroyRenderer>>;
using SdlTexture = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_DestroyTexture>>;
using SdlGameController = std::unique_ptr<SDL_GameController, SdlDeleter<SDL_GameControllerClose>>;
using SdlSurface = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_FreeSurface>>;

// SDL itself, started with SDL_Init and ended with SDL_Quit.
class SdlLibrary {
public:
    // Starts the subsystems `flags`; check started().
    explicit SdlLibrary(Uint32 flags) : started_(SDL_Init(flags) == 0) {}
    ~SdlLibrary() { SDL_Quit(); }
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;

    bool started() const { return started_; }

private:
    bool started_;
};

}  // namespace glow
