#include "platform/boards/ansi_art.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/reference_data.h"
#include "platform/text/codepage437.h"
#include "platform/text/utf8.h"

namespace glow {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kEndOfText = '\x1a';  // DOS's end of file, in front of the SAUCE record
constexpr std::size_t kSauceSize = 128;
constexpr int kDefaultAnsiWidth = 80;
// The largest number a control sequence's parameter gives; larger ones are
// taken as this.
constexpr int kLargestParameter = 99999;
// The furthest row the cursor goes, from 0: a file can move it down without
// end, and a count that ran past what an int holds would come back as a
// row before the board's first.
constexpr int kLastCursorRow = kLargestParameter;

// The VGA's colours 0..7 (black, blue, green, cyan, red, magenta, brown,
// grey) as SGR's colours (black, red, green, yellow, blue, magenta, cyan,
// white), and back: the same exchange both ways.
constexpr std::array<int, 8> kSgrOfVga = {0, 4, 2, 6, 1, 5, 3, 7};

const std::array<Rgb8, 256>& palette() {
    static const std::array<Rgb8, 256> widened = widenPalette(kDefaultPalette);
    return widened;
}

std::string levels(Rgb8 colour) {
    return std::to_string(colour.r) + ";" + std::to_string(colour.g) + ";" + std::to_string(colour.b);
}

// The sequence that turns to `colour`. Colours 1..15 by SGR, after a reset:
// ANSI art makes the bright ones bold, terminal text takes SGR 90..97 for
// them (a terminal may draw bold without brightening it) and sets the
// background black. The others by their levels: PabloDraw's 24-bit
// foreground in ANSI art, SGR 38;2 in terminal text.
std::string colourSequence(std::uint8_t colour, bool terminal) {
    if (colour >= 16) {
        const std::string rgb = levels(palette()[colour]);
        return terminal ? "\x1b[38;2;" + rgb + "m" : "\x1b[1;" + rgb + "t";
    }
    const std::string sgr = std::to_string(kSgrOfVga[colour & 7]);
    const std::string reset = terminal ? "\x1b[0;40;" : "\x1b[0;";
    if (colour < 8) return reset + "3" + sgr + "m";
    return terminal ? reset + "9" + sgr + "m" : reset + "1;3" + sgr + "m";
}

void appendLittleEndian(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

void appendPadded(std::string& bytes, std::string_view text, std::size_t size, char pad) {
    bytes += text.substr(0, size);
    bytes.append(size - std::min(size, text.size()), pad);
}

std::uint32_t squaredDistance(Rgb8 a, Rgb8 b) {
    const auto square = [](int d) { return static_cast<std::uint32_t>(d * d); };
    return square(a.r - b.r) + square(a.g - b.g) + square(a.b - b.b);
}

// The board colour that shows `colour`, preferring 20..245 when `wide` (a
// 24-bit colour), else the nearest; ties go to the lowest.
std::uint8_t boardColourOf(Rgb8 colour, bool wide) {
    std::optional<std::uint8_t> best;
    std::uint32_t bestDistance = 0;
    for (int number = 1; number <= 245; ++number) {
        if (!isBoardColour(number)) continue;
        const std::uint32_t distance = squaredDistance(palette()[static_cast<std::size_t>(number)], colour);
        const bool preferred =
            wide && distance == 0 && bestDistance == 0 && best && *best < 16 && number >= 20;
        if (!best || distance < bestDistance || preferred) {
            best = static_cast<std::uint8_t>(number);
            bestDistance = distance;
        }
    }
    return *best;
}

// The colour of xterm's 256-colour palette (SGR 38;5;N) from 16 on.
Rgb8 xtermColour(int number) {
    if (number >= 232) {
        const auto level = static_cast<std::uint8_t>(8 + 10 * (number - 232));
        return {level, level, level};
    }
    constexpr std::array<std::uint8_t, 6> kCube = {0, 95, 135, 175, 215, 255};
    const int index = number - 16;
    return {kCube[static_cast<std::size_t>(index / 36)], kCube[static_cast<std::size_t>((index / 6) % 6)],
            kCube[static_cast<std::size_t>(index % 6)]};
}

// A foreground or background as SGR and the `t` sequence set it.
struct AnsiColour {
    std::optional<Rgb8> rgb;  // a 24-bit colour, else the 16-colour index
    int index = 7;            // 0..15 in SGR's order; 8..15 bright
    bool operator==(const AnsiColour&) const = default;
};

// The VGA colour number of one of the 16 colours, bold making 0..7 bright.
int vgaColourOf(const AnsiColour& colour, bool bold) {
    const int index = colour.index < 8 && bold ? colour.index + 8 : colour.index;
    return kSgrOfVga[static_cast<std::size_t>(index & 7)] + (index & 8);
}

std::uint8_t boardColourOf(const AnsiColour& colour, bool bold) {
    if (colour.rgb) return boardColourOf(*colour.rgb, true);
    const int vga = vgaColourOf(colour, bold);
    if (isBoardColour(vga)) return static_cast<std::uint8_t>(vga);
    return boardColourOf(palette()[static_cast<std::size_t>(vga)], false);
}

std::string offsetText(std::size_t offset) { return "offset " + std::to_string(offset); }

// The reader's screen: the cursor, the colours, and the cells it lands on.
class AnsiScreen {
public:
    explicit AnsiScreen(int width) : width_(width) {}

    // As DOS and ANSI renderers do, the cursor goes to the next row as soon
    // as a character fills the last column.
    void put(std::uint8_t glyph) {
        if (column_ < kBoardColumns && row_ < kBoardRows) board_.at(column_ + 1, row_ + 1) = cellOf(glyph);
        if (++column_ == width_) lineFeed();
    }
    void carriageReturn() { column_ = 0; }
    void lineFeed() {
        column_ = 0;
        row_ = std::min(kLastCursorRow, row_ + 1);
    }
    void tab() { column_ = std::min(width_ - 1, (column_ / 8 + 1) * 8); }

    // A control sequence: ESC [ parameters final byte.
    void control(const std::vector<int>& parameters, bool privateMode, char final) {
        const auto parameter = [&](std::size_t i, int byDefault) {
            return i < parameters.size() && parameters[i] >= 0 ? parameters[i] : byDefault;
        };
        if (privateMode) return;
        switch (final) {
            case 'A': row_ = std::max(0, row_ - std::max(1, parameter(0, 1))); break;
            case 'B': row_ = std::min(kLastCursorRow, row_ + std::max(1, parameter(0, 1))); break;
            case 'C': column_ = std::min(width_ - 1, column_ + std::max(1, parameter(0, 1))); break;
            case 'D':
                column_ = std::max(0, std::min(column_, width_ - 1) - std::max(1, parameter(0, 1)));
                break;
            case 'H':
            case 'f':
                row_ = std::max(1, parameter(0, 1)) - 1;
                column_ = std::min(width_, std::max(1, parameter(1, 1))) - 1;
                break;
            case 'J':
                if (parameter(0, 0) == 2) {
                    board_ = Board{};
                    row_ = 0;
                    column_ = 0;
                }
                break;
            case 's': saved_ = {column_, row_}; break;
            case 'u':
                column_ = saved_[0];
                row_ = saved_[1];
                break;
            case 'm': selectGraphicRendition(parameters); break;
            case 't': trueColour(parameters); break;
            default: break;  // erasing, modes and the like change no cell of the picture
        }
    }

    const Board& board() const { return board_; }

private:
    BoardCell cellOf(std::uint8_t glyph) const {
        const bool blank = glyph == 32 || glyph == 255;
        const bool onColour = background_.rgb ? *background_.rgb != Rgb8{0, 0, 0} : background_.index != 0;
        if (blank && onColour) return {219, boardColourOf(background_, false)};
        return {glyph, boardColourOf(foreground_, bold_)};
    }

    void selectGraphicRendition(const std::vector<int>& parameters) {
        if (parameters.empty()) {
            reset();
            return;
        }
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const int p = std::max(0, parameters[i]);
            if (p == 0) {
                reset();
            } else if (p == 1) {
                bold_ = true;
            } else if (p == 22) {
                bold_ = false;
            } else if (p >= 30 && p <= 37) {
                foreground_ = {std::nullopt, p - 30};
            } else if (p == 39) {
                foreground_ = {};
            } else if (p >= 40 && p <= 47) {
                background_ = {std::nullopt, p - 40};
            } else if (p == 49) {
                background_ = {std::nullopt, 0};
            } else if (p >= 90 && p <= 97) {
                foreground_ = {std::nullopt, p - 90 + 8};
            } else if (p >= 100 && p <= 107) {
                background_ = {std::nullopt, p - 100 + 8};
            } else if ((p == 38 || p == 48) && i + 1 < parameters.size()) {
                AnsiColour& target = p == 38 ? foreground_ : background_;
                const auto level = [&](std::size_t at) {
                    return static_cast<std::uint8_t>(std::clamp(parameters[at], 0, 255));
                };
                if (parameters[i + 1] == 5 && i + 2 < parameters.size()) {
                    const int number = std::clamp(parameters[i + 2], 0, 255);
                    target = number < 16 ? AnsiColour{std::nullopt, number} : AnsiColour{xtermColour(number)};
                    i += 2;
                } else if (parameters[i + 1] == 2 && i + 4 < parameters.size()) {
                    target = AnsiColour{Rgb8{level(i + 2), level(i + 3), level(i + 4)}};
                    i += 4;
                } else {
                    i = parameters.size();
                }
            }
        }
    }

    // PabloDraw's 24-bit colours: ESC[0;R;G;Bt the background, ESC[1;R;G;Bt
    // the foreground.
    void trueColour(const std::vector<int>& parameters) {
        if (parameters.size() != 4) return;
        const auto level = [&](std::size_t at) {
            return static_cast<std::uint8_t>(std::clamp(parameters[at], 0, 255));
        };
        const AnsiColour colour{Rgb8{level(1), level(2), level(3)}};
        if (parameters[0] == 1) foreground_ = colour;
        if (parameters[0] == 0) background_ = colour;
    }

    void reset() {
        foreground_ = {};
        background_ = {std::nullopt, 0};
        bold_ = false;
    }

    int width_;
    int column_ = 0;  // from 0
    int row_ = 0;
    std::array<int, 2> saved_{};
    AnsiColour foreground_;
    AnsiColour background_{std::nullopt, 0};
    bool bold_ = false;
    Board board_;
};

std::uint16_t littleEndian16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// The board glyph of a Unicode character: the lowest code that shows it.
std::optional<std::uint8_t> glyphOfCharacter(char32_t character) {
    static const auto glyphs = [] {
        std::map<char32_t, std::uint8_t> map;
        for (int code = 32; code <= 255; ++code)
            map.emplace(unicodeOfGlyph(static_cast<std::uint8_t>(code)), static_cast<std::uint8_t>(code));
        return map;
    }();
    const auto found = glyphs.find(character);
    if (found == glyphs.end()) return std::nullopt;
    return found->second;
}

// Whether the text is UTF-8: valid, with characters beyond ASCII, each of
// them one of the board's glyphs. Code page 437 art can pass the first two
// (DB B0 is a valid UTF-8 pair), seldom the last.
bool isUtf8Text(std::string_view text) {
    Utf8Decoder decoder;
    bool beyondAscii = false;
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        const auto step = decoder.take(byte);
        if (step == Utf8Decoder::Step::invalid || step == Utf8Decoder::Step::cutShort) return false;
        if (step != Utf8Decoder::Step::character || decoder.character() < 0x80) continue;
        if (!glyphOfCharacter(decoder.character())) return false;
        beyondAscii = true;
    }
    return beyondAscii && !decoder.inCharacter();
}

std::string hexByte(std::uint8_t byte) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

}  // namespace

std::string ansiArtOfBoard(const Board& board, std::string_view date) {
    std::string art = "\x1b[0m";
    std::optional<std::uint8_t> colour;
    for (int row = 1; row <= kBoardRows; ++row) {
        // Blank cells at the end of a row are left out: a reader starts
        // from blank.
        int written = kBoardColumns;
        while (written > 0 && board.at(written, row) == BoardCell{})
            --written;
        for (int column = 1; column <= written; ++column) {
            const BoardCell cell = board.at(column, row);
            if (cell.colour != colour) {
                colour = cell.colour;
                art += colourSequence(cell.colour, false);
            }
            art += static_cast<char>(cell.glyph);
        }
        // A row that fills all 40 columns ends there: ANSI renderers, as DOS
        // did, go to the next row right after the last column, and a CR LF
        // would leave an empty row.
        if (written < kBoardColumns) art += "\r\n";
    }
    art += "\x1b[0m";
    const auto size = static_cast<std::uint32_t>(art.size());
    art += kEndOfText;
    art += "SAUCE00";
    appendPadded(art, "", 35, ' ');   // title
    appendPadded(art, "", 20, ' ');   // author
    appendPadded(art, "", 20, ' ');   // group
    appendPadded(art, date, 8, '0');  // CCYYMMDD
    appendLittleEndian(art, size, 4);
    art += '\x01';  // character data
    art += '\x01';  // ANSi
    appendLittleEndian(art, kBoardColumns, 2);
    appendLittleEndian(art, kBoardRows, 2);
    appendLittleEndian(art, 0, 4);  // two unused numbers
    art += '\0';                    // no comment lines
    art += '\x02';                  // flags: blinking, 8-pixel letter spacing, no aspect ratio
    appendPadded(art, kSauceFontName, 22, '\0');
    return art;
}

std::string terminalTextOfBoard(const Board& board) {
    std::string text;
    for (int row = 1; row <= kBoardRows; ++row) {
        std::optional<std::uint8_t> colour;
        text += "\x1b[0;40m";
        for (int column = 1; column <= kBoardColumns; ++column) {
            const BoardCell cell = board.at(column, row);
            if (cell.colour != colour) {
                colour = cell.colour;
                text += colourSequence(cell.colour, true);
            }
            appendUtf8(text, unicodeOfGlyph(cell.glyph));
        }
        text += "\x1b[0m\n";
    }
    return text;
}

bool hasSauceRecord(std::string_view bytes) {
    return bytes.size() >= kSauceSize && bytes.substr(bytes.size() - kSauceSize, 7) == "SAUCE00";
}

Board boardOfAnsiArt(std::string_view bytes) {
    int width = kDefaultAnsiWidth;
    std::string_view text = bytes;
    const bool sauce = hasSauceRecord(bytes);
    if (sauce) {
        const std::string_view record = bytes.substr(bytes.size() - kSauceSize);
        const int dataType = static_cast<std::uint8_t>(record[94]);
        const int fileType = static_cast<std::uint8_t>(record[95]);
        const int columns = littleEndian16(record, 96);
        if (dataType == 1 && fileType == 1 && columns > 0) width = columns;
        text = bytes.substr(0, bytes.size() - kSauceSize);
    }
    text = text.substr(0, std::min(text.size(), text.find(kEndOfText)));
    const bool utf8 = !sauce && isUtf8Text(text);

    AnsiScreen screen(width);
    Utf8Decoder decoder;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (byte == '\r') {
            screen.carriageReturn();
        } else if (byte == '\n') {
            screen.lineFeed();
        } else if (byte == '\t') {
            screen.tab();
        } else if (byte == static_cast<std::uint8_t>(kEscape)) {
            const std::size_t start = at;
            if (at + 1 >= text.size())
                throw BoardFormatError("the escape sequence at " + offsetText(start) + " is cut short");
            if (text[at + 1] != '[') {
                throw BoardFormatError("the escape sequence at " + offsetText(start) +
                                       " is not a control sequence (ESC [) of ANSI art");
            }
            at += 2;
            std::vector<int> parameters;
            bool privateMode = false;
            int value = -1;
            for (;; ++at) {
                if (at >= text.size()) {
                    throw BoardFormatError("the escape sequence at " + offsetText(start) + " is cut short");
                }
                const char c = text[at];
                if (c >= '0' && c <= '9') {
                    value = std::min(kLargestParameter, std::max(0, value) * 10 + (c - '0'));
                } else if (c == ';') {
                    parameters.push_back(value);
                    value = -1;
                } else if ((c >= 0x3c && c <= 0x3f) || (c >= 0x20 && c <= 0x2f)) {
                    privateMode = true;  // ? < = > or intermediate bytes: no sequence of ANSI art
                } else if (c >= 0x40 && c <= 0x7e) {
                    if (value >= 0 || !parameters.empty()) parameters.push_back(value);
                    screen.control(parameters, privateMode, c);
                    break;
                } else {
                    throw BoardFormatError("the escape sequence at " + offsetText(start) +
                                           " holds the byte " + hexByte(static_cast<std::uint8_t>(c)));
                }
            }
        } else if (byte < 32 || (byte == 127 && utf8)) {
            throw BoardFormatError("the byte " + hexByte(byte) + " at " + offsetText(at) +
                                   " is a control character that no cell shows");
        } else if (!utf8) {
            screen.put(byte);
        } else if (decoder.take(byte) == Utf8Decoder::Step::character) {
            // Every character is a glyph: isUtf8Text made sure.
            screen.put(glyphOfCharacter(decoder.character()).value_or(kBlankBoardGlyph));
        }
    }
    return screen.board();
}

}  // namespace glow
