#pragma once

// Whole-program runs on the scripted host, and ways to look at their screens.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "editor/program.h"
#include "platform/screen/screen.h"

namespace glow::test {

struct ScenarioResult {
    bool programEnded = false;  // false: the script was used up while it ran
    Phase phase = Phase::startUp;
    ProgramState state;
    ScreenPixels finalScreen{};
    std::map<std::string, ScreenPixels> snapshots;  // by snapshot file name
    std::int64_t elapsedHundredths = 0;
};

// Runs the program on a script in the replay format, parsed whole before the
// run; snapshots are kept in memory by name instead of being written.
ScenarioResult runScenario(const std::string& scriptText);

using CellPixels = std::array<ColourNumber, 64>;

CellPixels cellPixels(const ScreenPixels& screen, int column, int row);
// The 64 pixels of glyph `code` in `colour` on black, with the cursor block
// xor-ed over them when `withBlock`.
CellPixels drawnCell(std::uint8_t code, ColourNumber colour, bool withBlock = false);

// Compares two screens; on a difference writes both as PNG files under the
// test output folder and returns a description of it.
::testing::AssertionResult screensEqual(const ScreenPixels& actual, const ScreenPixels& expected,
                                        const std::string& name);

}  // namespace glow::test
