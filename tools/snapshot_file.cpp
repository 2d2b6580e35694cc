/*
 * Picks a snapshot's format from its file name and builds the bytes in memory; writing them out is
 * left to the caller. The PNG path works with or without a board, while both text formats are made
 * from the board alone and need one.
 */
#include "tools/snapshot_file.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <stdexcept>
#include <string>

#include "platform/boards/ansi_art.h"
#include "platform/hosts/posix/indexed_png.h"

namespace glow {
namespace {

bool endsWith(std::string_view name, std::string_view ending) {
    // Without this check, a name shorter than the ending would put the start iterator below before
    // the name's beginning.
    if (name.size() < ending.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Only the name is lowered, so "A.ANS" matches ".ans", but the ending itself must be passed in
    // lower case.
    return std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [&](char wanted, char given) { return wanted == lower(given); });
}

std::string todaysDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Eight digits and the terminating zero fit in the 16 characters.
    std::array<char, 16> date{};
    std::strftime(date.data(), date.size(), "%Y%m%d", &local);
    return date.data();
}

}  // namespace

SnapshotFormat snapshotFormatOf(std::string_view fileName) {
    if (endsWith(fileName, ".ans")) return SnapshotFormat::ansiArt;
    if (endsWith(fileName, ".txt")) return SnapshotFormat::terminalText;
    return SnapshotFormat::png;
}

std::vector<std::uint8_t> snapshotFileBytes(std::string_view fileName, const Screen& screen,
                                            const std::optional<Board>& board) {
    const SnapshotFormat format = snapshotFormatOf(fileName);
    if (format == SnapshotFormat::png) return encodeScreenPng(screen, board);
    if (!board) throw std::invalid_argument("no board to write as text");
    const std::string text = format == SnapshotFormat::ansiArt ? ansiArtOfBoard(*board, todaysDate())
                                                               : terminalTextOfBoard(*board);
    return {text.begin(), text.end()};
}

std::optional<Board> boardToKeep(const Board& board) {
    // One cell out of range withholds the whole board, never a part of it.
    if (!std::all_of(board.cells.begin(), board.cells.end(), isBoardCell)) return std::nullopt;
    return board;
}

}  // namespace glow
