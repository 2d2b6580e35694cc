#include "platform/script/script_writing.h"

#include <array>
#include <cstdio>

#include "platform/boards/board_chunk.h"
#include "platform/script/script.h"

namespace glow {

std::string scriptTokenOfKey(const KeyText& key) {
    const auto first = static_cast<unsigned char>(key.front());
    if (key.size() == 2 && first == 0) return "ext " + std::to_string(static_cast<unsigned char>(key[1]));
    if (first > ' ' && first < 0x7f) return std::string(1, static_cast<char>(first));
    if (first == ' ') return "Space";
    return "byte " + std::to_string(first);
}

std::string scriptKeyLine(std::int64_t atHundredths, const KeyText& key) {
    return formatHundredths(atHundredths) + " key " + scriptTokenOfKey(key) + "\n";
}

std::string scriptBoardLine(std::int64_t atHundredths, const Board& board) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line = formatHundredths(atHundredths) + " board ";
    for (const std::uint8_t byte : boardChunkData(board)) {
        line += kDigits[byte >> 4U];
        line += kDigits[byte & 15U];
    }
    return line + "\n";
}

std::string scriptClockLine(int startOfDayHundredths) {
    const int hundredths = startOfDayHundredths % 100;
    const int seconds = startOfDayHundredths / 100;
    std::array<char, 32> line{};
    std::snprintf(line.data(), line.size(), "clock %02d:%02d:%02d.%02d\n", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, hundredths);
    return line.data();
}

}  // namespace glow
