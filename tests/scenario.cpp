/*
 * Runs a script through the program inside the test process and collects its screens and final
 * state, then offers helpers to check them. cellPixels cuts a cell out of a screen and drawnCell
 * builds the expected one in the same pixel order, so the two compare directly; screensEqual
 * compares whole screens.
 */
#include <gtest/gtest.h>

#include "tests/scenario.h"

#include <filesystem>

#include "app/scripted_run.h"
#include "platform/hosts/posix/file_writing.h"
#include "platform/hosts/posix/indexed_png.h"

namespace glow::test {

ScenarioResult runScenario(const std::string& scriptText) {
    ScenarioResult result;
    ScriptedRun run(parseScript(scriptText));
    // Registered before run(), since snapshots are delivered while the program runs. A repeated
    // file name keeps only the later screen.
    run.host().onSnapshot([&](const ScriptedSnapshot& snapshot, const Screen& screen) {
        result.snapshots[snapshot.file] = screen.pixels();
    });
    result.programEnded = run.run() == ScriptedRunEnd::programEnded;
    result.phase = run.program().phase();
    result.state = run.program().state();
    result.finalScreen = run.screen().pixels();
    result.elapsedHundredths = run.host().elapsedHundredths();
    return result;
}

CellPixels cellPixels(const ScreenPixels& screen, int column, int row) {
    CellPixels cell{};
    std::size_t at = 0;
    for (int dy = 0; dy < 8; ++dy) {
        // Columns and rows count from 1: column 2, row 1 covers x 8 to 15 and y 0 to 7.
        for (int dx = 0; dx < 8; ++dx)
            cell[at++] = screen[pixelIndex((column - 1) * 8 + dx, (row - 1) * 8 + dy)];
    }
    return cell;
}

CellPixels drawnCell(std::uint8_t code, ColourNumber colour, bool withBlock) {
    CellPixels cell{};
    std::size_t at = 0;
    for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            // The highest bit of a glyph row is its leftmost pixel, so a row of 0x81 sets x = 0
            // and x = 7.
            const bool set = (kGlyphs[code][static_cast<std::size_t>(dy)] & (0x80 >> dx)) != 0;
            ColourNumber pixel = set ? colour : ColourNumber{0};
            // The xor swaps 0 and 15: a white glyph on black becomes black on white.
            if (withBlock) pixel ^= 15;
            cell[at++] = pixel;
        }
    }
    return cell;
}

::testing::AssertionResult screensEqual(const ScreenPixels& actual, const ScreenPixels& expected,
                                        const std::string& name) {
    int differing = 0;
    int firstX = -1;
    int firstY = -1;
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
        if (actual[static_cast<std::size_t>(i)] == expected[static_cast<std::size_t>(i)]) continue;
        // The count is tested before it goes up, so only the first difference records its
        // position.
        if (differing++ == 0) {
            firstX = i % kScreenWidth;
            firstY = i / kScreenWidth;
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();

    const std::filesystem::path folder = std::filesystem::current_path() / "test-output";
    std::filesystem::create_directories(folder);
    const std::string base = (folder / name).string();
    writeFileReplacing(base + "-actual.png", encodePixelsPng(actual, kDefaultPalette));
    writeFileReplacing(base + "-expected.png", encodePixelsPng(expected, kDefaultPalette));
    const std::size_t first = pixelIndex(firstX, firstY);
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels differ, the first at (" << firstX << ", " << firstY
           << "): " << int{actual[first]} << " instead of " << int{expected[first]}
           << "; both screens are in " << base << "-{actual,expected}.png";
}

}  // namespace glow::test
