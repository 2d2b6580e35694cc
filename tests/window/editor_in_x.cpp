/*
 * Sets up and clears away what a test of the editor needs: the programs, an X server and a folder.
 * SetUp has to get through before the other methods, which take the display name from `x` and the
 * output file from `folder`. startWindow goes through startProcess and gives the window the focus,
 * which type relies on because xdotool is told no window.
 */
#include "tests/window/editor_in_x.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <utility>

namespace glow::test {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

EditorInX::EditorInX(std::string folderPrefix, std::vector<std::string> alsoBuilt)
    : folderPrefix_(std::move(folderPrefix)), built_(std::move(alsoBuilt)) {
    built_.insert(built_.begin(), kProgram);
}

void EditorInX::SetUp() {
    for (const std::string& built : built_) {
        // GTEST_SKIP returns from SetUp at once, so `folder` stays empty, and TearDown takes that
        // as nothing to remove.
        if (access(built.c_str(), X_OK) != 0) GTEST_SKIP() << built << " is not built";
    }
    if (!onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    std::string whyNot;
    x = XvfbServer::start(whyNot);
    if (!x) GTEST_SKIP() << "no X server: " << whyNot;
    // The process number and test name keep tests running side by side apart. A folder left by an
    // earlier run with the same number is emptied first.
    folder = fs::temp_directory_path() / (folderPrefix_ + "-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
}

void EditorInX::TearDown() {
    // The program goes before the X server it is connected to.
    program.reset();
    x.reset();
    if (!folder.empty() && !HasFailure()) fs::remove_all(folder);
}

std::map<std::string, std::string> EditorInX::xEnvironment() const {
    return {{"DISPLAY", x->name()}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};
}

void EditorInX::startProcess(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& environment) {
    // The new process starts before the old ChildProcess is destroyed, so a test that starts the
    // program twice should see the first one end.
    program = std::make_unique<ChildProcess>(argv, environment, programOutputFile().string());
}

Window EditorInX::startWindow(const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment) {
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    startProcess(argv, environment);
    const Window window = waitForWindow(x->display(), kTitle, 20s);
    if (window != 0) focusWindow(x->display(), window);
    return window;
}

void EditorInX::type(const std::vector<std::string>& keys) {
    std::vector<std::string> command = {"xdotool", "key", "--delay", "40"};
    command.insert(command.end(), keys.begin(), keys.end());
    EXPECT_EQ(runToEnd(command, 30s, {{"DISPLAY", x->name()}}), 0) << "xdotool failed";
}

}  // namespace glow::test
