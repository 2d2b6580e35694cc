#pragma once

// The board editor: one straight-line run over program-wide state. The
// title screen, the editing loop and the farewell screen are its phases.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/boards/board.h"
#include "platform/keyboard/keys.h"
#include "platform/platform.h"
#include "platform/screen/screen.h"

namespace glow {

inline constexpr int kGridSize = 51;  // indices 0..50; the board uses 1..40 x 1..23

inline constexpr std::int16_t kBlankGlyph = 32;
inline constexpr std::int16_t kFullBlockGlyph = 219;
inline constexpr std::int16_t kStartColour = 15;
inline constexpr std::size_t kCursorSpriteBytes = 80;

// Everything the program keeps for the whole run. Scalars are single
// precision, grids 16-bit, as the program has always kept them.
struct ProgramState {
    using Grid = std::array<std::array<std::int16_t, kGridSize>, kGridSize>;  // [column][row]

    Grid glyphs{};
    Grid colours{};
    float cursorColumn = 0;
    float cursorRow = 0;
    float clipboardGlyph = 0;
    float clipboardColour = 0;
    KeyText keyText;
    float cursorShown = 0;  // 1 while the program takes the block to be on the screen
    float blinkTick = 0;    // half-second count at the last blink
    PixelBlock cursorSprite{kCursorSpriteBytes};
    float columnCounter = 0;  // shared by every loop over the board
    float rowCounter = 0;

    std::int16_t& glyphAt(float column, float row);
    std::int16_t& colourAt(float column, float row);
    std::int16_t glyphAt(float column, float row) const;
    std::int16_t colourAt(float column, float row) const;
};

enum class Phase { startUp, title, editing, outputView, farewell, ended };

class Program {
public:
    explicit Program(Platform& platform) : platform_(platform) {}

    void run();

    const ProgramState& state() const { return state_; }
    Phase phase() const { return phase_; }
    // Called at the end of every editor pass that did not read Escape.
    void setPassObserver(std::function<void(const Program&)> observer) {
        passObserver_ = std::move(observer);
    }

private:
    void initialiseBoard();
    void titleScreen();
    void editorLoop();
    void outputView();
    void clearAll();
    void applyRangeCorrections();
    void farewellScreen();
    void blink();
    void waitForKeyBlinking();
    void xorCursorBlock();
    float halfSecondsNow();

    Platform& platform_;
    ProgramState state_;
    Phase phase_ = Phase::startUp;
    std::function<void(const Program&)> passObserver_;
};

}  // namespace glow
