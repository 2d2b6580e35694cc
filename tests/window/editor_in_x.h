#pragma once

// The start of a test of build/glowmarquint in an X server of its own: what
// it needs, a folder of the test's own, the program started with its output
// in a file, keys typed and the pointer moved with xdotool, the window's
// screen waited for, and the replay tool's screens to compare it with.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/boards/viewed_board.h"
#include "platform/screen/frame_scaling.h"
#include "platform/screen/screen.h"
#include "tests/window/screen_in_frame.h"
#include "tests/window/x_server.h"

namespace glow::test {

inline const std::string kTitle = "Velmaronque Glowmarquint 2.0";
inline const std::string kProgram = std::string(GLOW_BINARY_DIR) + "/glowmarquint";
inline const std::string kReplay = std::string(GLOW_BINARY_DIR) + "/glowmarquint-replay";

// What a file holds ("" when it cannot be read).
std::string fileText(const std::filesystem::path& path);

// The replay tool's screens for `script` ("TIME key TOKEN", "TIME click C R"
// ... lines), snapshot at the given times under the given names, in `folder`.
std::map<std::string, ScreenPixels> replayScreens(
    const std::filesystem::path& folder, const std::string& script,
    const std::vector<std::pair<std::string, std::string>>& snapshots);

// "drag C R C R ..." through the cells of straight lines between the
// corners given, each corner entered once, as the window fills in a drag.
std::string dragThrough(const std::vector<BoardPosition>& corners);

class EditorInX : public ::testing::Test {
protected:
    // The test's folder is `folderPrefix`-PID-TEST in the temporary folder;
    // `alsoBuilt`: the other programs of the build the test runs.
    explicit EditorInX(std::string folderPrefix, std::vector<std::string> alsoBuilt = {});

    // Skips the test without the programs, xdotool or Xvfb.
    void SetUp() override;
    // Keeps the test's folder when the test failed.
    void TearDown() override;

    // DISPLAY naming the test's X server; no Wayland, no video driver chosen.
    std::map<std::string, std::string> xEnvironment() const;
    // Starts `argv` as the test's program, its output into programOutputFile().
    void startProcess(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& environment);
    // Starts the program with `arguments` and waits for its window, then
    // focuses it: 0 when none came up.
    Window startWindow(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment);
    void type(const std::vector<std::string>& keys);
    // xdotool's pointer commands ("click", "1", "mousedown", "1"...).
    void pointer(const std::vector<std::string>& commands);
    // The commands that move the pointer to the middle of `cell` of the
    // board in `window`, or to a pixel of it.
    std::vector<std::string> moveTo(Window window, BoardPosition cell) const;
    static std::vector<std::string> moveToPixel(Window window, int pixelX, int pixelY);
    PixelSize sizeOf(Window window) const;

    // Waits until the window shows `expected` (the cursor's cell masked).
    ::testing::AssertionResult showsScreen(Window window, const ScreenPixels& expected, Cell cursor,
                                           const std::string& name);

    std::filesystem::path programOutputFile() const { return folder / "program-output.txt"; }
    std::string programOutput() const { return fileText(programOutputFile()); }

    std::unique_ptr<XvfbServer> x;
    std::unique_ptr<ChildProcess> program;
    std::filesystem::path folder;

private:
    std::string folderPrefix_;
    std::vector<std::string> built_;
};

}  // namespace glow::test
