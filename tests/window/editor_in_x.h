#pragma once

// The start of a test of build/glowmarquint in an X server of its own: what
// it needs, a folder of the test's own, the program started with its output
// in a file, keys typed with xdotool.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/window/x_server.h"

namespace glow::test {

inline const std::string kTitle = "Velmaronque Glowmarquint 2.0";
inline const std::string kProgram = std::string(GLOW_BINARY_DIR) + "/glowmarquint";

// What a file holds ("" when it cannot be read).
std::string fileText(const std::filesystem::path& path);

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
