#pragma once

// What the tests that run the replay tool from a shell share: a fresh
// folder for each run, its exit status and the files it leaves.

#include <filesystem>
#include <string>

namespace glow::test {

// A file's bytes ("" when it cannot be read).
std::string readFile(const std::filesystem::path& path);

// test-output/GROUP/NAME in the working folder, emptied, with script.txt
// holding `scriptText`.
std::filesystem::path freshScriptFolder(const std::string& group, const std::string& name,
                                        const std::string& scriptText);

// The exit status of what std::system ran: 128 + N for a death by signal N.
int exitStatusOf(int systemStatus);

}  // namespace glow::test
