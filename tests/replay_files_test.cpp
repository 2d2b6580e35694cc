// The replay tool's command line and the files it writes and opens beside
// its PNG snapshots: ANSI art and terminal text, a board opened with --open,
// the run as an animated GIF with --gif.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/program_board.h"
#include "platform/boards/ansi_art.h"
#include "platform/hosts/posix/board_file.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/screen/reference_data.h"
#include "tests/boards.h"
#include "tests/replay_runs.h"
#include "tests/scenario.h"

namespace glow {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// The status starts at -1, which no finished run reports, so a run that never happened cannot pass
// for a success.
struct ToolRun {
    int exitStatus = -1;
    std::string output;
    std::string errors;
    fs::path folder;
};

// Runs the tool with `arguments` in a fresh folder holding `script.txt`.
ToolRun runTool(const std::string& folderName, const std::string& arguments,
                const std::string& scriptText = "") {
    ToolRun run;
    // The folder is emptied first, so a file left by an earlier run under the same name cannot
    // satisfy a check.
    run.folder = test::freshScriptFolder("replay-files", folderName, scriptText);
    // The shell enters the folder first, so relative names in the script and the arguments land
    // there. The arguments go in unquoted: they may hold several words, and a path among them
    // needs its own quotes. Both captured streams go one level up, which keeps the folder to the
    // script and what the tool wrote.
    const std::string command = "cd '" + run.folder.string() + "' && '" GLOW_REPLAY_PATH "' " + arguments +
                                " > ../" + folderName + ".out 2> ../" + folderName + ".errors";
    run.exitStatus = test::exitStatusOf(std::system(command.c_str()));
    run.output = readFile(run.folder.parent_path() / (folderName + ".out"));
    run.errors = readFile(run.folder.parent_path() / (folderName + ".errors"));
    return run;
}

// Ends with a newline so that tests can append lines of their own. Those must be timed 0.40 or
// later, because a script's times may not go back.
const std::string kPainting =
    "0.20 key Enter\n0.30 key R\n0.30 key +\n0.30 key Right\n0.30 key R\n0.30 key R\n0.30 key Down\n"
    "0.40 key +\n0.40 key +\n0.40 key R\n0.40 key A\n0.40 key Right\n0.40 key B\n";

TEST(ReplayCommandLine, HelpAndVersionOnStandardOutput) {
    const auto help = runTool("help", "--help");
    EXPECT_EQ(help.exitStatus, 0);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // help begins with the usage line.
    EXPECT_EQ(
        help.output.rfind(
            "usage: glowmarquint-replay [--open FILE] [--gif OUT.gif [--speed N] [--keep-idle]] SCRIPT\n", 0),
        0U);
    EXPECT_EQ(help.errors, "");
    const auto version = runTool("version", "--version");
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.output, "glowmarquint-replay 2.0\n");
}

TEST(ReplayCommandLine, AWrongCommandLineGivesOneLineOfUsage) {
    // The text in what is the part of the message between the tool's name and the usage. Speed 0
    // lies below the accepted range and "fast" is no number, yet both get the same message.
    const struct {
        const char* arguments;
        const char* what;
    } cases[] = {
        {"--frobnicate script.txt", "unknown option '--frobnicate'"},
        {"script.txt other.txt", "one script at a time"},
        {"--open", "--open needs a value"},
        {"--gif= script.txt", "--gif needs a value"},
        {"--speed 2 script.txt", "--speed is for --gif"},
        {"--keep-idle script.txt", "--keep-idle is for --gif"},
        {"--gif a.gif --speed 0 script.txt", "--speed takes a number"},
        {"--gif a.gif --speed fast script.txt", "--speed takes a number"},
        {"--open a.png --open b.png script.txt", "--open given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The script itself is valid and would write s.png, so the missing file below shows that
        // the arguments were refused before the run began.
        const auto run = runTool("usage", c.arguments, kPainting + "1.00 snapshot s.png\n");
        EXPECT_EQ(run.exitStatus, 2);
        // Only the two --speed cases end in "number"; for them the accepted range is added here
        // instead of being repeated in the table.
        EXPECT_EQ(run.errors, std::string("glowmarquint-replay: ") + c.what +
                                  (std::string(c.what).ends_with("number") ? " from 0.01 to 1000" : "") +
                                  "; usage: glowmarquint-replay [--open FILE] [--gif OUT.gif [--speed N] "
                                  "[--keep-idle]] SCRIPT\n");
        EXPECT_FALSE(fs::exists(run.folder / "s.png"));
        EXPECT_EQ(run.output, "");
    }
    // "--" ends the options.
    EXPECT_EQ(runTool("dashes", "-- script.txt", "0.10 key Enter\n").exitStatus, 0);
}

TEST(ReplaySnapshots, EveryFormatReadsBackAsTheProgramsBoard) {
    const std::string script = kPainting + "1.00 snapshot s.png\n1.00 snapshot s.ans\n1.00 snapshot S.TXT\n";
    // The expected board comes from playing the same script inside the test, without the tool or
    // any file format in between.
    const Board board = boardOfProgram(test::runScenario(script).state);
    // A blank board would let a reader that finds nothing pass the comparisons below.
    ASSERT_NE(board, Board{});
    const auto run = runTool("formats", "script.txt", script);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    for (const char* file : {"s.png", "s.ans", "S.TXT"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(readBoardFile(run.folder / file).board, board);
    }
    EXPECT_TRUE(hasSauceRecord(readFile(run.folder / "s.ans")));
    // The .ans file carries a SAUCE record and the text file must not, which also shows that the
    // upper-case extension selected the text format.
    EXPECT_EQ(readFile(run.folder / "S.TXT").find("SAUCE"), std::string::npos);
}

// --open types the board in after the script's first key: the title screen
// stays as it was until then.
TEST(ReplayOpen, TypesTheBoardInAfterTheTitleKey) {
    const Board board = test::stripesBoard();
    const std::string script = "0.10 snapshot title.png\n0.20 key Enter\n1.10 snapshot opened.png\n";
    // Played in the test without opening a board, this gives the title screen that the tool must
    // still show at 0.10, before the Enter at 0.20.
    const ScreenPixels title = test::runScenario(script).snapshots.at("title.png");
    // The same board comes in three ways: a PNG encoded together with the board, a PNG encoded
    // from the pixels alone, and ANSI art.
    for (const char* kind : {"board.png", "pixels.png", "board.ans"}) {
        SCOPED_TRACE(kind);
        // The input files lie beside the run folders, not inside one, because runTool empties its
        // own folder before the tool starts. The directory is created here since no run may have
        // made it yet.
        const fs::path folder = fs::current_path() / "test-output" / "replay-files";
        fs::create_directories(folder);
        const fs::path file = folder / kind;
        if (std::string(kind) == "board.ans") {
            // The unnamed stream closes at the end of this statement, so the file is complete
            // before the tool opens it.
            std::ofstream(file, std::ios::binary) << ansiArtOfBoard(board, "20261221");
        } else {
            const auto png =
                encodePixelsPng(test::drawnBoard(board), kDefaultPalette,
                                std::string(kind) == "board.png" ? std::optional(board) : std::nullopt);
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        // The path is absolute because the tool runs from another folder, and quoted because the
        // shell splits the arguments.
        const auto run = runTool("open", "--open '" + file.string() + "' script.txt", script);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        // Reading the board back and comparing the pixels are separate checks: the first covers
        // the cells, the second what the screen showed.
        EXPECT_EQ(readBoardFile(run.folder / "opened.png").board, board);
        const IndexedImage opened = readIndexedPng((run.folder / "opened.png").string());
        ScreenPixels shown{};
        std::copy(opened.pixels.begin(), opened.pixels.end(), shown.begin());
        EXPECT_TRUE(test::screensEqual(shown, test::drawnBoard(board), "opened"));
        const IndexedImage before = readIndexedPng((run.folder / "title.png").string());
        EXPECT_TRUE(std::equal(before.pixels.begin(), before.pixels.end(), title.begin()));
    }
}

// Opening leaves the clipboard as it was: in a fresh run B still gives the
// blank in colour 1, not a cell of the opened board.
TEST(ReplayOpen, BPastesWhatTheUserCopied) {
    const Board board = test::stripesBoard();
    const fs::path folder = fs::current_path() / "test-output" / "replay-files";
    fs::create_directories(folder);
    const fs::path file = folder / "stripes.ans";
    std::ofstream(file, std::ios::binary) << ansiArtOfBoard(board, "20261221");
    const auto run = runTool("open-paste", "--open '" + file.string() + "' script.txt",
                             "0.20 key Enter\n1.00 key Down\n1.00 key B\n1.10 snapshot pasted.png\n");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    Board pasted = board;
    // One Down from the top-left cell leads to column 1, row 2; B puts glyph 32 in colour 1 there,
    // and every other cell must stay as opened.
    pasted.at(1, 2) = {32, 1};
    EXPECT_EQ(readBoardFile(run.folder / "pasted.png").board, pasted);
}

// Gestures in a script the tool reads as the run reaches them.
TEST(ReplayGestures, EveryTokenActsAsTheRulesSay) {
    // The two undos and one redo amount to one step back. That leaves cell 10 10 blank and all
    // three cells of the drag in place, so a drag is undone and redone as a whole. Glyph 65,
    // picked before the undos, must appear nowhere.
    const auto run =
        runTool("gestures", "script.txt",
                "0.10 click 5 5\n0.20 key Enter\n1.00 pick glyph 219\n1.00 pick colour 4\n"
                "1.10 secondclick 1 1\n1.20 drag 3 3 4 3 5 4\n1.30 click 10 10\n1.40 pick glyph 65\n"
                "1.50 undo\n1.60 undo\n1.70 redo\n1.80 snapshot s.png\n"
                "1.90 key Space\n2.00 undo\n2.00 key R\n2.10 snapshot v.png\n");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    Board expected;
    for (const BoardPosition at :
         {BoardPosition{1, 1}, BoardPosition{3, 3}, BoardPosition{4, 3}, BoardPosition{5, 4}})
        expected.at(at.column, at.row) = {219, 4};
    EXPECT_EQ(readBoardFile(run.folder / "s.png").board, expected) << "the click on the title did nothing";
    // In the output view undo only went back to editing; R came after it.
    expected.at(5, 4) = {220, 4};
    // R raised the glyph of the cell where the drag ended from 219 to 220 and kept its colour. Had
    // the undo in the output view also taken back an edit, the drag's cells would differ here.
    EXPECT_EQ(readBoardFile(run.folder / "v.png").board, expected);
}

TEST(ReplayOpen, AFileWithoutABoardStopsBeforeTheRun) {
    // The script is sound and would write s.png, so its absence shows that the board is opened
    // before the script is played.
    const auto missing =
        runTool("open-missing", "--open absent.png script.txt", kPainting + "1.00 snapshot s.png\n");
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_EQ(missing.errors, "glowmarquint-replay: cannot open absent.png: no such file\n");
    EXPECT_FALSE(fs::exists(missing.folder / "s.png"));
    // A program's first bytes: any build's own binary may pass the size a
    // board's file may have.
    const fs::path program = fs::current_path() / "test-output" / "replay-files" / "program.bin";
    fs::create_directories(program.parent_path());
    // The length is passed because the bytes include zeros, at which a plain C string would end.
    // The first byte stands in a literal of its own, as the E after it would otherwise be read as
    // another hexadecimal digit.
    std::ofstream(program, std::ios::binary) << std::string(
        "\x7f"
        "ELF\2\1\1\0\0\0\0\0\0\0\0\0\3\0>\0",
        20);
    const auto binary =
        runTool("open-binary", "--open '" + program.string() + "' script.txt", "0.10 key Enter\n");
    EXPECT_EQ(binary.exitStatus, 2);
    EXPECT_EQ(binary.errors, "glowmarquint-replay: cannot open " + program.string() +
                                 ": neither a PNG picture nor ANSI art\n");
}

// The three lists run in parallel, one entry a frame. Delays are in hundredths of a second, the
// unit GIF files use.
struct GifFrames {
    std::vector<ScreenPixels> screens;  // the picture after each frame
    std::vector<int> delays;
    std::vector<int> areas;  // pixels in each frame
    bool loops = false;
};

// Rebuilds what a viewer would show. A frame may cover just part of the screen, so each is drawn
// over the canvas left by the frames before it, and a copy of the whole canvas is kept.
GifFrames decodeGif(const fs::path& path) {
    GifFrames frames;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    // Slurping reads the whole file into memory, frames and extension blocks included. A failure
    // is recorded on the running test, and the caller gets no frames.
    if (gif == nullptr || DGifSlurp(gif) == GIF_ERROR) {
        ADD_FAILURE() << "cannot read " << path;
        return frames;
    }
    ScreenPixels canvas{};
    EXPECT_EQ(gif->SWidth, kScreenWidth);
    EXPECT_EQ(gif->SHeight, kScreenHeight);
    const auto palette = widenPalette(kDefaultPalette);
    for (int i = 0; i < 256; ++i) {
        // The GIF stores 8-bit colours, so they are compared with the 6-bit palette after
        // widening.
        const GifColorType colour = gif->SColorMap->Colors[i];
        EXPECT_EQ((Rgb8{colour.Red, colour.Green, colour.Blue}), palette[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // The length is checked before the bytes, so the comparison never reads past a shorter
            // block. This application block is the customary mark of a GIF that repeats.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
                frames.loops = true;
            }
        }
        // Zeroed for each frame, so a frame without a control block reads as delay 0 and not as
        // the delay of the one before.
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        const GifImageDesc& desc = image.ImageDesc;
        // The raster counts from the frame's own corner, while Left and Top place it on the
        // screen.
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x)
                canvas[pixelIndex(desc.Left + x, desc.Top + y)] = image.RasterBits[y * desc.Width + x];
        }
        frames.screens.push_back(canvas);
        frames.delays.push_back(control.DelayTime);
        frames.areas.push_back(desc.Width * desc.Height);
    }
    DGifCloseFile(gif, &error);
    return frames;
}

ScreenPixels pixelsOfPng(const fs::path& path) {
    const IndexedImage image = readIndexedPng(path.string());
    ScreenPixels pixels{};
    std::copy(image.pixels.begin(), image.pixels.end(), pixels.begin());
    return pixels;
}

// The last frame's delay is how long the final picture stays, not time taken from the run, so it
// is left out. Writing i + 1 < size() keeps an empty list from wrapping round, as size() - 1
// would.
int delaysBeforeTheLast(const GifFrames& frames) {
    int total = 0;
    for (std::size_t i = 0; i + 1 < frames.delays.size(); ++i)
        total += frames.delays[i];
    return total;
}

TEST(ReplayGif, ItsLastFrameIsTheLastSnapshot) {
    const std::string script = kPainting + "1.00 snapshot a.png\n3.20 key X\n4.00 snapshot b.png\n";
    const auto run = runTool("gif", "--gif run.gif script.txt", script);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const GifFrames frames = decodeGif(run.folder / "run.gif");
    // The test stops here if there are too few frames, since front() and back() below need at
    // least one.
    ASSERT_GT(frames.screens.size(), 4U);
    EXPECT_TRUE(frames.loops);
    EXPECT_TRUE(test::screensEqual(frames.screens.back(), pixelsOfPng(run.folder / "b.png"), "gif-last"));
    // Nothing lies beneath the first frame, so it has to cover the whole screen; later ones may be
    // as small as one cell of 8 by 8, or 64 pixels.
    EXPECT_EQ(frames.areas.front(), kScreenWidth * kScreenHeight);
    // Only what changed: a blink is the block's cell alone.
    EXPECT_GE(std::count(frames.areas.begin(), frames.areas.end(), 64), 4);
    // Each frame lasts until the next change; the frames before the last one
    // take the run's 4 seconds (the last stays 2).
    int total = 0;
    for (std::size_t i = 0; i + 1 < frames.delays.size(); ++i) {
        EXPECT_GE(frames.delays[i], 2);
        total += frames.delays[i];
    }
    EXPECT_EQ(frames.delays.back(), 200);
    EXPECT_NEAR(total, 400, 2);
    // Some frame shows the first snapshot's screen, blink and all.
    const ScreenPixels first = pixelsOfPng(run.folder / "a.png");
    EXPECT_TRUE(std::find(frames.screens.begin(), frames.screens.end(), first) != frames.screens.end());

    // This run also covers the --gif=FILE spelling. At speed 4 the run's 400 hundredths shrink to
    // 100, while the final picture stays the same.
    const auto fast = runTool("gif-fast", "--gif=run.gif --speed 4 script.txt", script);
    ASSERT_EQ(fast.exitStatus, 0) << fast.errors;
    const GifFrames fastFrames = decodeGif(fast.folder / "run.gif");
    EXPECT_NEAR(delaysBeforeTheLast(fastFrames), 100, 2);
    EXPECT_TRUE(test::screensEqual(fastFrames.screens.back(), frames.screens.back(), "gif-fast-last"));
}

// A kept journal holds long pauses of blinking and ends on the farewell:
// the GIF keeps 3 seconds of a pause and ends on the last editing screen.
TEST(ReplayGif, LongPausesAndTheFarewellAreLeftOut) {
    // The pause from 0.50 to 30.00 lasts 29.50 seconds; keeping 3 of them drops 26.50. The 1.80
    // seconds from the second R to Esc are under that limit and stay whole. The farewell is
    // captured too, to have a picture that must not turn up in the GIF.
    const std::string script =
        "0.20 key Enter\n0.50 key R\n30.00 key R\n31.70 snapshot edit.png\n31.80 key Esc\n"
        "32.50 snapshot farewell.png\n33.00 key Enter\n";
    const auto run = runTool("gif-idle", "--gif run.gif script.txt", script);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const GifFrames frames = decodeGif(run.folder / "run.gif");
    EXPECT_TRUE(
        test::screensEqual(frames.screens.back(), pixelsOfPng(run.folder / "edit.png"), "gif-idle-last"));
    const ScreenPixels farewell = pixelsOfPng(run.folder / "farewell.png");
    EXPECT_TRUE(std::find(frames.screens.begin(), frames.screens.end(), farewell) == frames.screens.end());
    // The last frame came with the blink at 31.50, of which 26.50 seconds of
    // the pause are left out.
    EXPECT_NEAR(delaysBeforeTheLast(frames), 3150 - 2650, 2);

    // With --keep-idle the pause stays, so the last frame begins at 31.50, or 3150 hundredths. It
    // is still the editing screen: the option does not bring back the farewell.
    const auto whole = runTool("gif-whole", "--gif run.gif --keep-idle script.txt", script);
    ASSERT_EQ(whole.exitStatus, 0) << whole.errors;
    const GifFrames wholeFrames = decodeGif(whole.folder / "run.gif");
    EXPECT_NEAR(delaysBeforeTheLast(wholeFrames), 3150, 2);
    EXPECT_TRUE(test::screensEqual(wholeFrames.screens.back(), frames.screens.back(), "gif-whole-last"));
}

}  // namespace
}  // namespace glow
