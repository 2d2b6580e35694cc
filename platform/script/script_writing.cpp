/*
 * Turns keys, gestures and the starting time of day into lines of replay script text. The
 * functions keep no state: each builds and returns its own string, so the caller decides the order
 * of the lines. Timed lines begin with the time from formatHundredths and end in a newline.
 */
#include "platform/script/script_writing.h"

#include <array>
#include <cstdio>

#include "platform/boards/board_chunk.h"
#include "platform/script/script.h"

namespace glow {

std::string scriptTokenOfKey(const KeyText& key) {
    // The key must not be empty. Unsigned, code 200 gives "byte 200"; a signed char would give
    // -56.
    const auto first = static_cast<unsigned char>(key.front());
    if (key.size() == 2 && first == 0) return "ext " + std::to_string(static_cast<unsigned char>(key[1]));
    if (first > ' ' && first < 0x7f) return std::string(1, static_cast<char>(first));
    // A bare space would vanish among the spaces that part the words, so it goes by name.
    if (first == ' ') return "Space";
    return "byte " + std::to_string(first);
}

std::string scriptKeyLine(std::int64_t atHundredths, const KeyText& key) {
    return formatHundredths(atHundredths) + " key " + scriptTokenOfKey(key) + "\n";
}

namespace {

std::string cellWords(BoardPosition cell) {
    return " " + std::to_string(cell.column) + " " + std::to_string(cell.row);
}

}  // namespace

std::string scriptGestureLine(std::int64_t atHundredths, const Gesture& gesture) {
    std::string words;
    if (const auto* click = std::get_if<Click>(&gesture)) words = "click" + cellWords(click->cell);
    if (const auto* click = std::get_if<SecondClick>(&gesture))
        words = "secondclick" + cellWords(click->cell);
    if (const auto* drag = std::get_if<Drag>(&gesture)) {
        words = "drag";
        for (const BoardPosition cell : drag->cells)
            words += cellWords(cell);
    }
    if (const auto* pick = std::get_if<Pick>(&gesture))
        words = std::string("pick ") + (pick->kind == Pick::Kind::glyph ? "glyph " : "colour ") +
                std::to_string(pick->value);
    if (std::holds_alternative<Undo>(gesture)) words = "undo";
    if (std::holds_alternative<Redo>(gesture)) words = "redo";
    // An OpenBoard without a board leaves `words` empty, so no line comes of it.
    if (const auto* opened = std::get_if<OpenBoard>(&gesture); opened != nullptr && opened->board) {
        static constexpr char kDigits[] = "0123456789abcdef";
        words = "board ";
        for (const std::uint8_t byte : boardChunkData(*opened->board)) {
            // High half first: byte 0xa7 becomes "a7".
            words += kDigits[byte >> 4U];
            words += kDigits[byte & 15U];
        }
    }
    // Not even a newline here, so appending the result adds nothing to a script.
    if (words.empty()) return {};
    return formatHundredths(atHundredths) + " " + words + "\n";
}

std::string scriptClockLine(int startOfDayHundredths) {
    const int hundredths = startOfDayHundredths % 100;
    const int seconds = startOfDayHundredths / 100;
    std::array<char, 32> line{};
    // For 4530005, hundredths is 5 and seconds 45300, giving "clock 12:35:00.05".
    std::snprintf(line.data(), line.size(), "clock %02d:%02d:%02d.%02d\n", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, hundredths);
    return line.data();
}

}  // namespace glow
