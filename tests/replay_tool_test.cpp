// The replay tool as people and outside checks run it: its exit statuses,
// its messages and the files it writes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/hosts/posix/indexed_png.h"
#include "tests/replay_runs.h"
#include "tests/scenario.h"

namespace glow {
namespace {

namespace fs = std::filesystem;
using test::readFile;

struct ReplayRun {
    int exitStatus = -1;
    std::string errors;  // everything written on standard error
    fs::path folder;
};

// Runs the tool in a fresh folder of its own on `script.txt` holding
// `scriptText`. `before` runs in the same shell first (limits, traps);
// `argument` replaces the script's name on the command line.
ReplayRun replay(const std::string& folderName, const std::string& scriptText, const std::string& before = "",
                 const std::string& argument = "script.txt") {
    ReplayRun run;
    run.folder = test::freshScriptFolder("replay-runs", folderName, scriptText);
    const std::string command = "cd '" + run.folder.string() + "' && " + before + "'" GLOW_REPLAY_PATH "' " +
                                argument + " 2> ../" + folderName + ".errors";
    run.exitStatus = test::exitStatusOf(std::system(("bash -c \"" + command + "\"").c_str()));
    run.errors = readFile(run.folder.parent_path() / (folderName + ".errors"));
    return run;
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(ReplayTool, EndsWithTheProgramOrWithTheScript) {
    const auto ended = replay("ended", "0.10 key Enter\n0.20 key Esc\n0.30 key Esc\n0.40 key R\n");
    EXPECT_EQ(ended.exitStatus, 0);
    EXPECT_EQ(ended.errors, "");

    const auto running = replay("running", "0.10 key Enter\n0.20 key R\n");
    EXPECT_EQ(running.exitStatus, 0);
    EXPECT_EQ(running.errors, "glowmarquint-replay: still running at end of script\n");
}

// A bad script and a snapshot that the program never reaches.
TEST(ReplayTool, ScriptFaultsGiveOneMessageAndWriteNothing) {
    struct Case {
        const char* name;
        std::string script;
        std::string argument;
        std::string message;
    };
    const Case cases[] = {
        {"unknown-key", "0.10 snapshot early.png\r\n# comment\r\n\r\n0.30 key Nope\r\n", "script.txt",
         "glowmarquint-replay: script.txt:4: unknown key 'Nope'\n"},
        {"time-back", "clock 23:59:59.99\n1.00 snapshot a.png\n0.50 key A\n", "script.txt",
         "glowmarquint-replay: script.txt:3: time 0.50 goes back before 1.00\n"},
        {"missing-script", "", "absent.txt",
         "glowmarquint-replay: absent.txt: cannot read the script: no such file\n"},
        {"folder-as-script", "", ".", "glowmarquint-replay: .: cannot read the script: is a folder\n"},
        // A name that does not print as it reads is quoted, so the message stays one line.
        {"newline-in-name", "", "$'a\\nb\\x1b[1m.txt'",
         "glowmarquint-replay: 'a\\x0ab\\x1b[1m.txt': cannot read the script: no such file\n"},
        {"escape-in-snapshot", "0.10 snapshot no/\x1b]2;x\x07.png\n", "script.txt",
         "glowmarquint-replay: script.txt:1: cannot write 'no/\\x1b]2;x\\x07.png': no such folder\n"},
        {"no-argument", "", "",
         "glowmarquint-replay: no script given; usage: glowmarquint-replay [--open FILE] [--gif OUT.gif "
         "[--speed N] [--keep-idle]] SCRIPT\n"},
        {"after-the-end", "0.10 key Enter\n0.20 key Esc\n0.30 key Esc\n0.50 snapshot late.png\n",
         "script.txt",
         "glowmarquint-replay: script.txt:4: snapshot at 0.50 never reached: the program ended at 0.30\n"},
        // The rest of the script is read after the program ended.
        {"bad-after-the-end",
         "0.10 key Enter\n0.20 key Esc\n0.30 key Esc\n0.50 snapshot late.png\n0.60 key Nope\n", "script.txt",
         "glowmarquint-replay: script.txt:5: unknown key 'Nope'\n"},
        // The farewell key is waiting at 0.30, so no poll at 0.30 finds the
        // queue empty before the program ends.
        {"with-the-last-key", "0.10 key Enter\n0.20 key Esc\n0.30 snapshot last.png\n0.30 key Esc\n",
         "script.txt",
         "glowmarquint-replay: script.txt:3: snapshot at 0.30 never reached: the program ended at 0.30\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = replay(c.name, c.script, "", c.argument);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.errors, c.message);
        EXPECT_EQ(filesIn(run.folder), std::set<std::string>{"script.txt"});
    }
}

// The script is read as the run reaches it: what came before a malformed
// line has been done.
TEST(ReplayTool, MalformedLineStopsTheRunWhereItIsReached) {
    const auto run = replay("bad-later", "0.10 snapshot early.png\n0.20 key Enter\n0.50 key Nope\n");
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors, "glowmarquint-replay: script.txt:3: unknown key 'Nope'\n");
    EXPECT_EQ(filesIn(run.folder), (std::set<std::string>{"early.png", "script.txt"}));
}

TEST(ReplayTool, UnwritableSnapshotStopsTheRunAndLeavesNoPartialFile) {
    struct Case {
        const char* name;
        std::string file;
        std::string before;  // shell commands run before the tool
        std::string reason;
    };
    const Case cases[] = {
        {"missing-folder", "no/such/folder.png", "", "no such folder"},
        // There, but no file can be made in it: root is told "no such file".
        {"proc", "/proc/glowmarquint.png", "",
         geteuid() == 0 ? "cannot create files in /proc" : "permission denied"},
        {"folder-in-the-way", "taken", "mkdir taken && ", "is a folder"},
        // A 1 KiB file size limit cuts the picture short.
        {"cut-short", "big.png", "trap '' XFSZ && ulimit -f 1 && ", "the file is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The title screen makes a picture of some kilobytes.
        const auto run = replay(
            c.name, "0.05 snapshot " + c.file + "\n0.10 key Enter\n0.30 snapshot after.png\n", c.before);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.errors,
                  "glowmarquint-replay: script.txt:1: cannot write " + c.file + ": " + c.reason + "\n");
        std::set<std::string> expected{"script.txt"};
        if (fs::is_directory(run.folder / "taken")) expected.insert("taken");
        EXPECT_EQ(filesIn(run.folder), expected);
    }
}

// The byte layout of the file: signature, IHDR, then the PLTE chunk.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    std::size_t paletteEntries = 0;
    std::string palette;  // r, g, b a entry
};

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

PngHeader headerOf(const std::string& file) {
    PngHeader header;
    if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return header;
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::uint32_t length = bigEndian(file, at);
        const std::string type = file.substr(at + 4, 4);
        if (type == "IHDR") {
            header.width = bigEndian(file, at + 8);
            header.height = bigEndian(file, at + 12);
            header.bitDepth = static_cast<std::uint8_t>(file[at + 16]);
            header.colourType = static_cast<std::uint8_t>(file[at + 17]);
        } else if (type == "PLTE") {
            header.paletteEntries = length / 3;
            header.palette = file.substr(at + 8, length);
        }
        at += 12 + length;
    }
    return header;
}

TEST(ReplayTool, SnapshotsAreIndexedPngsOfTheScreenWithTheWholePalette) {
    // Time 0 is the bare title; the two at 0.50 share one screen with the
    // block; the key at 0.70 is read before the snapshot beside it.
    const std::string script =
        "0 snapshot zero.png\n0.50 snapshot a.png\n0.50 snapshot b.png\n"
        "0.70 snapshot edit.png\n0.70 key Enter\n0.70 key R\n";
    const auto run = replay("pictures", script);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const auto inProcess = test::runScenario(script);

    std::string expectedPalette;
    for (const Rgb6& level : kDefaultPalette) {
        for (std::uint8_t part : {level.r, level.g, level.b})
            expectedPalette.push_back(static_cast<char>(widenLevel(part)));
    }
    for (const char* name : {"zero.png", "a.png", "b.png", "edit.png"}) {
        SCOPED_TRACE(name);
        const PngHeader header = headerOf(readFile(run.folder / name));
        EXPECT_EQ(header.width, 320u);
        EXPECT_EQ(header.height, 200u);
        EXPECT_EQ(header.bitDepth, 8);
        EXPECT_EQ(header.colourType, 3);
        EXPECT_EQ(header.paletteEntries, 256u);
        EXPECT_TRUE(header.palette == expectedPalette) << "the palette differs";

        const IndexedImage image = readIndexedPng((run.folder / name).string());
        ScreenPixels pixels{};
        ASSERT_EQ(image.pixels.size(), pixels.size());
        std::copy(image.pixels.begin(), image.pixels.end(), pixels.begin());
        EXPECT_TRUE(
            test::screensEqual(pixels, inProcess.snapshots.at(name), std::string("replayed-") + name));
    }
    EXPECT_EQ(readFile(run.folder / "a.png"), readFile(run.folder / "b.png"));
    EXPECT_NE(readFile(run.folder / "zero.png"), readFile(run.folder / "a.png"));
    // R was applied before the snapshot: the top-left cell shows glyph 33.
    EXPECT_EQ(test::cellPixels(inProcess.snapshots.at("edit.png"), 1, 1), test::drawnCell(33, 15));
    EXPECT_EQ(run.errors, "glowmarquint-replay: still running at end of script\n");
}

}  // namespace
}  // namespace glow
