/*
 * Runs the built program in an X server of the test's own and judges it by its pictures. SetUp
 * starts the server and makes a folder, startWindow launches the program, and type and pointer
 * drive it through xdotool. showsScreen then polls the window against an expected screen, such as
 * one that replayScreens had the replay tool draw from a script.
 */
#include "tests/window/editor_in_x.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/gestures/pointer_stroke.h"
#include "tests/scenario.h"

namespace glow::test {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, with no error.
std::string fileText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The replay tool's screens for the keys of `script` ("TIME key TOKEN"
// lines), snapshot at the given times under the given names.
std::map<std::string, ScreenPixels> replayScreens(
    const fs::path& folder, const std::string& script,
    const std::vector<std::pair<std::string, std::string>>& snapshots) {
    std::vector<std::pair<double, std::string>> lines;
    std::istringstream keys(script);
    // std::stod reads the leading time and ignores the rest, so "0.50 key Enter" sorts as 0.5; a
    // line that does not start with a number throws.
    for (std::string line; std::getline(keys, line);)
        lines.emplace_back(std::stod(line), line);
    for (const auto& [time, name] : snapshots)
        lines.emplace_back(std::stod(time), time + " snapshot " + (folder / (name + ".png")).string());
    // Stable, because the snapshots were appended after the keys: a key and a snapshot at the same
    // time stay in that order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& line : lines)
        text += line.second + "\n";
    const fs::path scriptFile = folder / "keys.script";
    // The temporary stream closes at the end of the statement, so the script is written out before
    // the tool reads it.
    std::ofstream(scriptFile) << text;
    const auto status = runToEnd({kReplay, scriptFile.string()}, 30s);
    EXPECT_EQ(status, 0) << "the replay tool failed on\n" << text;
    std::map<std::string, ScreenPixels> screens;
    for (const auto& [time, name] : snapshots) {
        // A picture that cannot be read becomes an empty screen, so that its name is still there
        // to look up.
        screens[name] = screenOfPng((folder / (name + ".png")).string()).value_or(ScreenPixels{});
    }
    return screens;
}

// "drag C R C R ..." through the cells of straight lines between the
// corners given, each corner entered once.
std::string dragThrough(const std::vector<BoardPosition>& corners) {
    std::string line = "drag";
    for (std::size_t at = 0; at < corners.size(); ++at) {
        std::vector<BoardPosition> cells =
            at == 0 ? std::vector<BoardPosition>{corners[0]} : cellsBetween(corners[at - 1], corners[at]);
        // Later lines skip their first cell, the corner already written: (5,5), (8,5), (8,7) gives
        // "drag 5 5 6 5 7 5 8 5 8 6 8 7".
        for (std::size_t cell = at == 0 ? 0 : 1; cell < cells.size(); ++cell)
            line += " " + std::to_string(cells[cell].column) + " " + std::to_string(cells[cell].row);
    }
    return line;
}

EditorInX::EditorInX(std::string folderPrefix, std::vector<std::string> alsoBuilt)
    : folderPrefix_(std::move(folderPrefix)), built_(std::move(alsoBuilt)) {
    built_.insert(built_.begin(), kProgram);
}

void EditorInX::SetUp() {
    // GTEST_SKIP returns from this function only, so a derived SetUp has to ask IsSkipped() before
    // it uses x or folder.
    for (const std::string& built : built_) {
        if (access(built.c_str(), X_OK) != 0) GTEST_SKIP() << built << " is not built";
    }
    if (!onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    std::string whyNot;
    x = XvfbServer::start(whyNot);
    if (!x) GTEST_SKIP() << "no X server: " << whyNot;
    folder = fs::temp_directory_path() / (folderPrefix_ + "-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
}

void EditorInX::TearDown() {
    // The program goes before its server, or it would end with a lost connection instead.
    program.reset();
    x.reset();
    // After a skip in SetUp folder is still empty; after a failure it is kept, with its pictures
    // and output, to be looked at.
    if (!folder.empty() && !HasFailure()) fs::remove_all(folder);
}

std::map<std::string, std::string> EditorInX::xEnvironment() const {
    return {{"DISPLAY", x->name()}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};
}

void EditorInX::startProcess(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& environment) {
    program = std::make_unique<ChildProcess>(argv, environment, programOutputFile().string());
}

Window EditorInX::startWindow(const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment) {
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    startProcess(argv, environment);
    const Window window = waitForWindow(x->display(), kTitle, 20s);
    // xdotool sends its keys to the focused window, so type() depends on this.
    if (window != 0) focusWindow(x->display(), window);
    return window;
}

void EditorInX::type(const std::vector<std::string>& keys) {
    std::vector<std::string> command = {"xdotool", "key", "--delay", "40"};
    command.insert(command.end(), keys.begin(), keys.end());
    EXPECT_EQ(runToEnd(command, 30s, {{"DISPLAY", x->name()}}), 0) << "xdotool failed";
}

// Waits until the window shows `expected` (the cursor's cell masked).
::testing::AssertionResult EditorInX::showsScreen(Window window, const ScreenPixels& expected, Cell cursor,
                                                  const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string problem = "no picture of the window";
    ScreenPixels shown{};
    for (;;) {
        if (const auto picture = takeFrame(x->display(), window)) {
            std::string barsProblem;
            shown = screenShown(*picture, expected, barsProblem);
            // The cursor's cell may show its glyph or the block, so it is settled before the whole
            // screens are compared below.
            const bool cursorCellRight = maskCursorCell(shown, expected, cursor);
            problem = !barsProblem.empty() ? barsProblem
                      : !cursorCellRight   ? "the cursor's cell shows neither its glyph nor the block"
                      : shown != expected  ? "the screen differs"
                                           : "";
            if (problem.empty()) return ::testing::AssertionSuccess();
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(50ms);
    }
    const ::testing::AssertionResult same = screensEqual(shown, expected, name);
    // The pixels can match while the bars or the cursor's cell are wrong. screensEqual then
    // passes, so the failure has to be made from the last problem seen.
    if (same) return ::testing::AssertionFailure() << name << ": " << problem;
    return same;
}

// xdotool's pointer commands on the test's X server.
void EditorInX::pointer(const std::vector<std::string>& commands) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), commands.begin(), commands.end());
    EXPECT_EQ(runToEnd(command, 30s, {{"DISPLAY", x->name()}}), 0) << "xdotool failed";
}

PixelSize EditorInX::sizeOf(Window window) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(x->display(), window, &attributes);
    return {attributes.width, attributes.height};
}

// xdotool's words for the pointer moving to the middle of `cell` of the
// board in `window`.
std::vector<std::string> EditorInX::moveTo(Window window, BoardPosition cell) const {
    const PixelRect frame = frameRect(sizeOf(window).width, sizeOf(window).height);
    // Cells are 8 screen pixels wide, counted from 1, and 4 more reach the middle: column 5 is at
    // 4 * 8 + 4 = 36, or 72 in a frame twice the screen's width. Multiplying before dividing keeps
    // integer division from rounding the scale away.
    const int pixelX = frame.x + ((cell.column - 1) * 8 + 4) * frame.width / kScreenWidth;
    const int pixelY = frame.y + ((cell.row - 1) * 8 + 4) * frame.height / kScreenHeight;
    return moveToPixel(window, pixelX, pixelY);
}
std::vector<std::string> EditorInX::moveToPixel(Window window, int pixelX, int pixelY) {
    // With --sync xdotool waits until the pointer has moved, so a button pressed next acts at the
    // new place.
    return {"mousemove",           "--sync", "--window", std::to_string(window), std::to_string(pixelX),
            std::to_string(pixelY)};
}

}  // namespace glow::test
