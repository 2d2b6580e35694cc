// What keeping the board costs a host. The time to keep one board in the
// kept boards' folder (encoded as a picture with its values, written beside
// the old one, synced to the disk and moved into its place) when every keep
// sees a new board, the share of it that encoding takes (the rest is the
// disk's), and the size of the file; what the key path pays for it (the
// hand-over to the writing thread); and what the start and Ctrl+O wait for
// with 100 kept boards in the folder. Prints NAME<TAB>VALUE<TAB>UNIT lines.
// Usage: glow-bench-keeping FOLDER (written into and emptied again)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/hosts/posix/desktop_keeping.h"
#include "platform/hosts/posix/kept_boards_folder.h"
#include "tests/bench/figures.h"

namespace {

using namespace glow;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKeeps = 200;
constexpr int kBoardsKept = 100;
constexpr int kStarts = 20;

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

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

FolderBoardStorage::Run runIn(const fs::path& folder, int run) {
    return {folder, "20260101-000000-" + std::to_string(run), 0};
}

// The storage's own time for a board, written and synced on the caller's thread.
void keepInFolder(const fs::path& folder) {
    FolderBoardStorage storage(runIn(folder, 1));
    bench::Figure keepTime("keeping: time to keep one board (a full board, synced to the disk)", "ms", 2);
    bench::Figure encodeTime("keeping: of which encoding it as a picture with its values", "ms", 2);
    for (int keep = 0; keep < kKeeps; ++keep) {
        const Board board = fullBoard(static_cast<unsigned>(keep) + 1);
        const auto encodingStart = Clock::now();
        static_cast<void>(keptBoardBytes(board));
        encodeTime.add(millisecondsSince(encodingStart));
        storage.journalKey(keep, "R");
        const auto start = Clock::now();
        storage.keep({.number = 1, .board = board});
        keepTime.add(millisecondsSince(start));
        if (const auto failure = storage.takeFailure()) throw std::runtime_error(failure->cause);
    }
    std::printf("%s\n", keepTime.line().c_str());
    std::printf("%s\n", encodeTime.line().c_str());
    std::printf("keeping: size of one kept board (a full board)\t%.1f\tKiB\n",
                static_cast<double>(fs::file_size(storage.entries().front().shownPlace)) / 1024.0);
}

// What a host's poll spends when a keep is due: the board handed to the
// writing thread, with the keys since the last keep.
void keepOffTheKeyPath(const fs::path& folder) {
    Board board = fullBoard(1);
    BoardKeeping keeping;
    EditorHand hand;
    keeping.start({[&board] {
                       return ViewedBoard{board, RunStage::editing};
                   },
                   std::nullopt},
                  desktopKeepingPlace(folder), hand, {});
    InputQueue queue;
    bench::Figure handOver("keeping: time a key waits for it (handed to the writing thread)", "ms", 3);
    for (int keep = 0; keep < kKeeps; ++keep) {
        board = fullBoard(static_cast<unsigned>(keep) + 2);
        keeping.recordKeyAndTypeOpenedBoard("R", queue);
        // Each keep a second after the last, as a host's would be.
        while (!keeping.keepDue() || *keeping.keepDue() > Clock::now() + std::chrono::seconds(1))
            keeping.keepIfDue();
        const auto start = Clock::now();
        keeping.keepNow();
        handOver.add(millisecondsSince(start));
        keeping.waitUntilKept();
    }
    keeping.finish();
    std::printf("%s\n", handOver.line().c_str());
}

// 100 runs' boards, the oldest one different from all the others.
void fillWithRuns(const fs::path& folder) {
    for (int run = 1; run <= kBoardsKept; ++run) {
        FolderBoardStorage storage(runIn(folder, run));
        storage.keep({.number = 1, .board = fullBoard(run == 1 ? 2 : 1)});
    }
}

void waitsWithBoardsKept(const fs::path& folder) {
    fillWithRuns(folder);
    bench::Figure startTime("keeping: start with 100 boards kept (the offer read)", "ms", 2);
    bench::Figure bringBackTime("keeping: Ctrl+O with 100 boards kept, 99 like the screen's (100 decodes)",
                                "ms", 2);
    for (int start = 0; start < kStarts; ++start) {
        const Board onScreen = fullBoard(1);
        BoardKeeping keeping;
        EditorHand hand;
        auto began = Clock::now();
        keeping.start({[&onScreen] {
                           return ViewedBoard{onScreen, RunStage::editing};
                       },
                       std::nullopt},
                      desktopKeepingPlace(folder), hand, {});
        startTime.add(millisecondsSince(began));
        InputQueue queue;
        began = Clock::now();
        keeping.bringBack(queue);
        bringBackTime.add(millisecondsSince(began));
    }
    std::printf("%s\n", startTime.line().c_str());
    std::printf("%s\n", bringBackTime.line().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glow-bench-keeping FOLDER\n");
        return 2;
    }
    const fs::path root = fs::absolute(argv[1]);
    try {
        keepInFolder(root / "one");
        keepOffTheKeyPath(root / "thread");
        waitsWithBoardsKept(root / "hundred");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glow-bench-keeping: %s\n", error.what());
        return 1;
    }
    for (const char* folder : {"one", "thread", "hundred"})
        fs::remove_all(root / folder);
    return 0;
}
