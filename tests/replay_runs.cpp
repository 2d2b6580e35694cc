/*
 * Sets up a script folder for a shell run and turns what the run leaves, files and wait status,
 * into plain values.
 */
#include "tests/replay_runs.h"

#include <sys/wait.h>

#include <fstream>
#include <iterator>

namespace glow::test {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path freshScriptFolder(const std::string& group, const std::string& name, const std::string& scriptText) {
    fs::path folder = fs::current_path() / "test-output" / group / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before any tool starts.
    std::ofstream(folder / "script.txt", std::ios::binary) << scriptText;
    return folder;
}

int exitStatusOf(int systemStatus) {
    return WIFEXITED(systemStatus) ? WEXITSTATUS(systemStatus) : 128 + WTERMSIG(systemStatus);
}

}  // namespace glow::test
