// Every input that the fuzzers kept, through the same drivers: the corpora
// under tests/fuzz/corpus/ are the fuzzers' memory of what they reached.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/hosts/posix/file_writing.h"
#include "platform/hosts/posix/indexed_png.h"
#include "tests/fuzz/board_file_driver.h"
#include "tests/fuzz/fuzz_report.h"
#include "tests/fuzz/key_script_driver.h"
#include "tests/fuzz/replay_script_driver.h"

namespace glow::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpusFiles(const std::string& name) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(GLOW_SOURCE_DIR) / "tests/fuzz/corpus" / name)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh empty folder, removed again at the end of the test.
class Sandbox {
public:
    Sandbox() {
        std::string folder = (fs::temp_directory_path() / "glow-corpus-XXXXXX").string();
        if (mkdtemp(folder.data()) != nullptr) path_ = folder;
    }
    ~Sandbox() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The key corpus in shards, so that each stays quick under the sanitizers.
constexpr std::size_t kKeyCorpusShards = 16;

class KeyCorpus : public ::testing::TestWithParam<std::size_t> {};

TEST_P(KeyCorpus, EveryInputRunsClean) {
    const auto files = corpusFiles("keys");
    ASSERT_GE(files.size(), kKeyCorpusShards);
    for (std::size_t i = GetParam(); i < files.size(); i += kKeyCorpusShards) {
        const fs::path& file = files[i];
        const std::string bytes = contentsOf(file);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const KeyRunReport report = runKeyScript(keyScriptFromBytes({data, bytes.size()}));
        EXPECT_TRUE(ranClean(report, "keys-" + file.filename().string()));
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, KeyCorpus, ::testing::Range(std::size_t{0}, kKeyCorpusShards));

TEST(ReplayScriptCorpus, EveryInputRunsOrNamesItsLine) {
    const auto files = corpusFiles("replay_script");
    ASSERT_FALSE(files.empty());
    const Sandbox sandbox;
    ASSERT_FALSE(sandbox.path().empty());
    for (const fs::path& file : files) {
        const ReplayScriptReport report = runReplayScript(contentsOf(file), sandbox.path());
        EXPECT_FALSE(report.failure) << file.filename() << ": " << report.failure.value_or("");
    }
}

// Each file the board readers' fuzzers kept opens as a board in range or
// gives a one-line reason.
TEST(BoardFileCorpus, EveryInputGivesABoardOrOneLine) {
    for (const char* name : {"board_png", "ansi_art"}) {
        const auto files = corpusFiles(name);
        ASSERT_FALSE(files.empty()) << name;
        for (const fs::path& file : files) {
            const std::string bytes = contentsOf(file);
            const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                     bytes.size());
            const auto failure =
                std::string(name) == "board_png" ? checkPngReading(data) : checkAnsiReading(data);
            EXPECT_FALSE(failure) << name << "/" << file.filename().string() << ": " << failure.value_or("");
        }
    }
}

// A write that fails halfway, here at the file size limit, leaves neither
// the file nor the part written so far.
TEST(SnapshotFile, WriteCutShortLeavesNothing) {
    const Sandbox sandbox;
    ASSERT_FALSE(sandbox.path().empty());
    const std::string path = (sandbox.path() / "cut.png").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // so that write() fails with EFBIG instead
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        Screen screen;
        screen.enterGraphicsMode();
        screen.printLine("A screen that takes more than a hundred bytes");
        try {
            writeFileReplacing(path, encodeScreenPng(screen));
        } catch (const FileWriteError& error) {
            _exit(error.errorNumber() == EFBIG ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write did not fail; 2: it failed for another reason";
    EXPECT_TRUE(fs::is_empty(sandbox.path())) << fs::directory_iterator(sandbox.path())->path();
}

}  // namespace
}  // namespace glow::fuzz
