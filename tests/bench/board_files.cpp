// What opening and recording boards cost: reading a full board from each kind
// of file, typing it into the program (the keys and the passes they make),
// and a ten-minute run as an animated GIF (its size and the time the
// encoding adds to the run). The board is a random one, every cell a glyph
// in a colour, the hardest to type and to compress. Prints
// NAME<TAB>VALUE<TAB>UNIT lines; medians of a few runs with the extremes.
// Usage: glow-bench-board-files FOLDER (written into)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "app/scripted_run.h"
#include "platform/boards/ansi_art.h"
#include "platform/boards/board_planner.h"
#include "platform/hosts/posix/board_file.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/screen/reference_data.h"
#include "tests/bench/figures.h"
#include "tools/gif_timelapse.h"
#include "tools/replay_extras.h"

namespace {

using namespace glow;
namespace fs = std::filesystem;

constexpr int kRuns = 5;

// The seed is fixed, so repeated runs of the program measure the same board.
Board randomBoard() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> glyph(32, 255);
    std::uniform_int_distribution<int> colour(1, 236);
    Board board;
    for (auto& cell : board.cells) {
        const int c = colour(random);
        // The colours 16 to 19 are left out: 15 stays 15, 16 becomes 20 and 236 becomes 240.
        cell = {static_cast<std::uint8_t>(glyph(random)), static_cast<std::uint8_t>(c <= 15 ? c : c + 4)};
    }
    return board;
}

// The keys that type `board` in an editor that has just started.
std::vector<KeyText> keysTyping(const Board& board) {
    return planKeys({Board{}, RunStage::editing, {1, 1}, std::nullopt}, {board, {1, 1}, std::nullopt});
}

// The screen of the board, drawn by the program itself.
ScreenPixels screenOf(const Board& board) {
    Script script;
    script.keys.push_back({10, characterKey(13)});
    for (auto& key : keysTyping(board))
        script.keys.push_back({20, std::move(key)});
    ScriptedRun run(std::move(script));
    run.run();
    return run.screen().pixels();
}

// The steady clock is not moved by changes of the system time. What the work returns is dropped.
double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The sample returns its own figure, so it can do its preparation outside the part it times.
void print(const char* name, const char* unit, int decimals, const std::function<double()>& sample) {
    bench::Figure figure(name, unit, decimals);
    for (int i = 0; i < kRuns; ++i)
        figure.add(sample());
    std::printf("%s\n", figure.line().c_str());
}

void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Ten minutes of drawing: a key every 0.3 s or so, stepping glyphs and
// colours and moving over the board, the block blinking throughout.
Script tenMinutesOfDrawing() {
    std::mt19937 random(11);
    // R is listed twice and so is picked twice as often as each of the other keys.
    const std::vector<KeyText> keys = {"R",
                                       "R",
                                       "L",
                                       "+",
                                       "-",
                                       extendedKey(scan::kRight),
                                       extendedKey(scan::kDown),
                                       extendedKey(scan::kLeft),
                                       extendedKey(scan::kUp),
                                       "A",
                                       "B"};
    std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);
    std::uniform_int_distribution<int> gap(5, 55);
    Script script;
    script.keys.push_back({20, characterKey(13)});
    // Gaps of 5 to 55 average 30 hundredths, which makes about 2000 keys. The smallest gap is
    // above zero, so the times keep rising.
    for (std::int64_t at = 100; at < 60'000; at += gap(random))
        script.keys.push_back({at, keys[pick(random)]});
    // Escape and then Enter end the run at the ten-minute mark, after the last drawing key.
    script.keys.push_back({60'000, characterKey(27)});
    script.keys.push_back({60'010, characterKey(13)});
    return script;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glow-bench-board-files FOLDER\n");
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]);
    const Board board = randomBoard();
    const ScreenPixels screen = screenOf(board);
    const PngBytes withChunk = encodePixelsPng(screen, kDefaultPalette, board);
    const PngBytes pixelsOnly = encodePixelsPng(screen, kDefaultPalette);
    write(folder / "chunk.png", {withChunk.begin(), withChunk.end()});
    write(folder / "pixels.png", {pixelsOnly.begin(), pixelsOnly.end()});
    write(folder / "board.ans", ansiArtOfBoard(board, "20260101"));
    write(folder / "board.txt", terminalTextOfBoard(board));
    // Art of another editor: 80 x 50 cells, each in a colour of its own.
    std::string wide;
    for (int row = 0; row < 50; ++row) {
        for (int column = 0; column < 80; ++column)
            wide += "\x1b[" + std::to_string(30 + (row + column) % 8) + ";4" + std::to_string(column % 8) +
                    "m\xdb";
    }
    write(folder / "wide.ans", wide);

    print("open a full board: read a picture with the board chunk", "ms", 2,
          [&] { return millisecondsOf([&] { readBoardFile(folder / "chunk.png"); }); });
    print("open a full board: read a picture from its pixels", "ms", 2,
          [&] { return millisecondsOf([&] { readBoardFile(folder / "pixels.png"); }); });
    print("open a full board: read ANSI art", "ms", 2,
          [&] { return millisecondsOf([&] { readBoardFile(folder / "board.ans"); }); });
    print("open a full board: read terminal text", "ms", 2,
          [&] { return millisecondsOf([&] { readBoardFile(folder / "board.txt"); }); });
    print("open a full board: read 80 x 50 art of another editor", "ms", 2,
          [&] { return millisecondsOf([&] { readBoardFile(folder / "wide.ans"); }); });
    const std::vector<KeyText> typing = keysTyping(board);
    std::printf("open a full board: keys that type it\t%zu\tkeys\n", typing.size());
    print("open a full board: the keys worked out", "ms", 2,
          [&] { return millisecondsOf([&] { keysTyping(board); }); });
    print("open a full board: the program's passes for the keys (scripted host)", "ms", 1, [&] {
        Script script;
        script.keys.push_back({10, characterKey(13)});
        for (const auto& key : typing)
            script.keys.push_back({20, key});
        script.keys.push_back({21, characterKey(27)});
        script.keys.push_back({22, characterKey(13)});
        ScriptedRun run(std::move(script));
        return millisecondsOf([&] { run.run(); });
    });

    const Script drawing = tenMinutesOfDrawing();
    std::uintmax_t gifSize = 0;
    bench::Figure plain("ten-minute run: the run alone", "ms", 0);
    bench::Figure recorded("ten-minute run: the run recorded as a GIF", "ms", 0);
    for (int i = 0; i < kRuns; ++i) {
        ScriptedRun alone(drawing);
        plain.add(millisecondsOf([&] { alone.run(); }));
        ScriptedRun run(drawing);
        GifRecorder gif(run, folder / "run.gif", 1);
        recorded.add(millisecondsOf([&] {
            run.run();
            gif.finish();
        }));
        gifSize = fs::file_size(folder / "run.gif");
    }
    std::printf("%s\n%s\n", plain.line().c_str(), recorded.line().c_str());
    std::printf("ten-minute run: size of the GIF\t%.1f\tKiB\n", static_cast<double>(gifSize) / 1024.0);
    {
        ScriptedRun run(drawing);
        GifRecorder gif(run, folder / "fast.gif", 20);
        run.run();
        gif.finish();
        std::printf("ten-minute run: size of the GIF at --speed 20\t%.1f\tKiB\n",
                    static_cast<double>(fs::file_size(folder / "fast.gif")) / 1024.0);
    }
    return 0;
}
