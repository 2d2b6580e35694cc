#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/host.h"

namespace glow {

// How the window host draws: see presenter.h.
enum class Presentation { automatic, framebuffer, renderer };

// What a present did, for measurements.
struct PresentReport {
    std::uint64_t keysTaken = 0;  // key texts pollKey has returned so far
    std::chrono::steady_clock::time_point finishedAt;
    Presentation presentation = Presentation::automatic;
};

struct WindowHostOptions {
    Presentation presentation = Presentation::automatic;
    // Called on the program's thread after every present.
    std::function<void(const PresentReport&)> onPresent;
};

// A host that shows the screen in a desktop window (SDL2). Returns nullptr,
// with the reason in `whyNot`, when no display is available or no window can
// open.
std::unique_ptr<Host> makeWindowHost(std::string& whyNot);
std::unique_ptr<Host> makeWindowHost(const WindowHostOptions& options, std::string& whyNot);

}  // namespace glow
