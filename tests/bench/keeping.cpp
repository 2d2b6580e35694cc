// What keeping the board costs a host: the time to keep one board (encoded
// as a picture with its values, written beside the old one, synced to the
// disk and moved into its place) when every keep sees a new board, and the
// size of the file; the share of it that encoding takes (the rest is the
// disk's). Prints NAME<TAB>VALUE<TAB>UNIT lines.
// Usage: glow-bench-keeping FOLDER (written into and emptied again)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/hosts/posix/board_keeping.h"
#include "tests/bench/figures.h"

namespace {

using namespace glow;
namespace fs = std::filesystem;

constexpr int kKeeps = 200;

// A full board in many colours, harder to compress than drawn art.
Board fullBoard(unsigned seed) {
    Board board;
    unsigned state = seed;
    for (BoardCell& cell : board.cells) {
        state = state * 1103515245u + 12345u;
        cell.glyph = static_cast<std::uint8_t>(33 + (state >> 8) % 223);
        cell.colour = static_cast<std::uint8_t>(20 + (state >> 16) % 226);
    }
    return board;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glow-bench-keeping FOLDER\n");
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]) / "glowmarquint";
    BoardKeeper keeper({folder, "bench-1", 0});
    bench::Figure keepTime("keeping: time to keep one board (a full board, synced to the disk)", "ms", 2);
    bench::Figure encodeTime("keeping: of which encoding it as a picture with its values", "ms", 2);
    try {
        for (int keep = 0; keep < kKeeps; ++keep) {
            const Board board = fullBoard(static_cast<unsigned>(keep) + 1);
            const auto encodingStart = std::chrono::steady_clock::now();
            static_cast<void>(keptBoardBytes(board));
            encodeTime.add(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - encodingStart)
                    .count());
            keeper.recordKey(keep, "R");
            const auto start = std::chrono::steady_clock::now();
            keeper.keep(board);
            keepTime.add(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glow-bench-keeping: %s\n", error.what());
        return 1;
    }
    std::printf("%s\n", keepTime.line().c_str());
    std::printf("%s\n", encodeTime.line().c_str());
    std::printf("keeping: size of one kept board (a full board)\t%.1f\tKiB\n",
                static_cast<double>(fs::file_size(*keeper.boardFile())) / 1024.0);
    fs::remove_all(folder);
    return 0;
}
