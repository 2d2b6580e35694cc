/*
 * Checks whether any input to the readers of board files gives either a board within range or a
 * BoardFormatError with a one-line message. checkPngReading and checkAnsiReading hand a board to
 * checkBoard, which writes it out and reads it back, and hand an error to checkError. An empty
 * optional means success, and exceptions of other types pass through to the caller.
 */
#include "tests/fuzz/board_file_driver.h"

#include <algorithm>
#include <string_view>

#include "platform/boards/ansi_art.h"
#include "platform/hosts/posix/board_file.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/screen/reference_data.h"

namespace glow::fuzz {
namespace {

std::optional<std::string> checkBoard(const Board& board) {
    if (!std::all_of(board.cells.begin(), board.cells.end(), isBoardCell)) {
        return std::string("a cell outside the board's ranges");
    }
    if (boardOfAnsiArt(ansiArtOfBoard(board, "20260101")) != board)
        return std::string("ANSI art reads back otherwise");
    if (boardOfAnsiArt(terminalTextOfBoard(board)) != board)
        return std::string("terminal text reads back otherwise");
    // The picture stays blank, so a board that holds anything can come back only through its
    // chunk, not from the pixels.
    ScreenPixels pixels{};
    const PngBytes png = encodePixelsPng(pixels, kDefaultPalette, board);
    if (boardOfPng(png) != board) return std::string("the board chunk reads back otherwise");
    return std::nullopt;
}

std::optional<std::string> checkError(const BoardFormatError& error) {
    const std::string_view message = error.what();
    if (message.empty()) return std::string("an empty message");
    if (message.find('\n') != std::string_view::npos)
        return "a message of more than one line: " + std::string(message);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> checkPngReading(std::span<const std::uint8_t> bytes) {
    try {
        return checkBoard(boardOfPng(bytes));
    } catch (const BoardFormatError& error) {
        return checkError(error);
    }
}

// The note goes into a notice of one line.
std::optional<std::string> checkNote(const std::string& note) {
    // Without the cast, bytes from 128 up would be negative where char is signed and would count
    // as control characters; byte 200 passes here.
    if (std::any_of(note.begin(), note.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }))
        return "a note with a control character: " + note;
    return std::nullopt;
}

std::optional<std::string> checkAnsiReading(std::span<const std::uint8_t> bytes) {
    try {
        const BoardReading reading = readAnsiArt({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        if (auto failure = checkNote(reading.note)) return failure;
        return checkBoard(reading.board);
    } catch (const BoardFormatError& error) {
        return checkError(error);
    }
}

}  // namespace glow::fuzz
