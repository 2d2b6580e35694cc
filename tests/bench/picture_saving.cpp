// What the save key costs a host: 1,000 presses in a burst (all in one
// second of the clock), on a screen that changes before every press (each
// press a new picture: an encoding and a file) and on one that does not
// (one picture, the other presses coalesced). The screen is a full board of
// glyphs in many colours, harder to compress than a real picture. Prints
// NAME<TAB>VALUE<TAB>UNIT lines; medians of five runs.
// Usage: glow-bench-pictures FOLDER (written into and emptied again)

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/hosts/posix/indexed_png.h"
#include "platform/hosts/posix/picture_saving.h"

namespace {

using namespace glow;
namespace fs = std::filesystem;

constexpr int kPresses = 1000;
constexpr int kRuns = 5;

void drawBoard(Screen& screen) {
    screen.enterGraphicsMode();
    unsigned state = 12345;
    for (int row = 1; row <= 23; ++row) {
        for (int column = 1; column <= kTextColumns; ++column) {
            state = state * 1103515245u + 12345u;
            screen.setTextPosition(row, column);
            screen.setTextColour(static_cast<int>(1 + (state >> 8) % 15));
            const char glyph = static_cast<char>(33 + (state >> 16) % 90);
            screen.printLine(std::string(1, glyph));
        }
    }
}

// Milliseconds for the burst, the median of kRuns.
double burstMilliseconds(const fs::path& folder, bool changing) {
    std::array<double, kRuns> runs{};
    for (double& run : runs) {
        Screen screen;
        drawBoard(screen);
        PixelBlock cell(kCellSize * kCellSize + 4);
        screen.captureBlock(0, 0, kCellSize - 1, kCellSize - 1, cell);
        PictureSaver saver({[folder] { return folder; }, [] { return std::tm{}; }});
        const auto start = std::chrono::steady_clock::now();
        for (int press = 0; press < kPresses; ++press) {
            if (changing) screen.xorBlock((press % kTextColumns) * kCellSize, 0, cell);
            if (const SaveResult result = saver.save(screen);
                result.outcome == SaveResult::Outcome::notSaved) {
                std::fprintf(stderr, "glow-bench-pictures: %s\n", result.notice().text().c_str());
                std::exit(1);
            }
        }
        run = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
    }
    std::sort(runs.begin(), runs.end());
    return runs[kRuns / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glow-bench-pictures FOLDER\n");
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]);
    Screen screen;
    drawBoard(screen);
    std::printf("pictures: size of one picture (a full board)\t%.1f\tKiB\n",
                static_cast<double>(encodeScreenPng(screen).size()) / 1024.0);
    std::printf("pictures: 1000 save presses in a burst, the screen changing before each\t%.0f\tms\n",
                burstMilliseconds(folder, true));
    std::printf("pictures: 1000 save presses in a burst, the screen unchanged\t%.1f\tms\n",
                burstMilliseconds(folder, false));
    return 0;
}
