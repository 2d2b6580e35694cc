#include "platform/boards/ansi_art.h"

#include <algorithm>
#include <array>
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

// The sequence that turns to `colour`. In ANSI art colours 1..15 by SGR
// after a reset, the bright ones bold, the others by PabloDraw's 24-bit
// foreground. In terminal text every colour by its levels (SGR 38;2, on a
// black of 48;2), so that a terminal shows the board's colours and not its
// own palette's; colours 1..15 come with their SGR colour in front (SGR
// 90..97 for the bright ones), which tells them from their look-alikes
// beyond 15 and is what a terminal without 24-bit colour shows.
std::string colourSequence(std::uint8_t colour, bool terminal) {
    const std::string rgb = levels(palette()[colour]);
    const std::string sgr = std::to_string(kSgrOfVga[colour & 7]);
    if (terminal) {
        const std::string named = colour >= 16 ? "" : (colour < 8 ? "3" : "9") + sgr + ";";
        return "\x1b[0;40;48;2;0;0;0;" + named + "38;2;" + rgb + "m";
    }
    if (colour >= 16) return "\x1b[1;" + rgb + "t";
    return colour < 8 ? "\x1b[0;3" + sgr + "m" : "\x1b[0;1;3" + sgr + "m";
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

// The VGA colour number of one of the 16 colours, `bright` making 0..7
// bright (bold for the foreground, blinking as iCE colours for the
// background).
int vgaColourOf(const AnsiColour& colour, bool bright) {
    const int index = colour.index < 8 && bright ? colour.index + 8 : colour.index;
    return kSgrOfVga[static_cast<std::size_t>(index & 7)] + (index & 8);
}

Rgb8 rgbOf(const AnsiColour& colour, bool bright) {
    if (colour.rgb) return *colour.rgb;
    return palette()[static_cast<std::size_t>(vgaColourOf(colour, bright))];
}

std::uint8_t boardColourOf(const AnsiColour& colour, bool bright) {
    if (colour.rgb) return boardColourOf(*colour.rgb, true);
    const int vga = vgaColourOf(colour, bright);
    if (isBoardColour(vga)) return static_cast<std::uint8_t>(vga);
    return boardColourOf(palette()[static_cast<std::size_t>(vga)], false);
}

// Whether a colour shows on the board's black: its strongest level is at
// least the VGA's dark grey.
bool isSeen(Rgb8 colour) { return std::max({colour.r, colour.g, colour.b}) >= 85; }

// The nearest board colour that shows on black to `colour` made bright
// enough to show (black the dark grey).
std::uint8_t seenBoardColourOf(Rgb8 colour) {
    constexpr int kSeenLevel = 85;
    const int strongest = std::max({colour.r, colour.g, colour.b});
    const auto lifted = [&](std::uint8_t level) {
        if (strongest >= kSeenLevel) return level;
        return static_cast<std::uint8_t>(strongest == 0 ? kSeenLevel : level * kSeenLevel / strongest);
    };
    colour = {lifted(colour.r), lifted(colour.g), lifted(colour.b)};
    std::optional<std::uint8_t> best;
    std::uint32_t bestDistance = 0;
    for (int number = 1; number <= 245; ++number) {
        const Rgb8 candidate = palette()[static_cast<std::size_t>(number)];
        if (!isBoardColour(number) || !isSeen(candidate)) continue;
        const std::uint32_t distance = squaredDistance(candidate, colour);
        if (!best || distance < bestDistance) {
            best = static_cast<std::uint8_t>(number);
            bestDistance = distance;
        }
    }
    return *best;
}

// The glyph that shows in the background's colour what a block glyph in a
// dark colour leaves of a light background: the other half, or nothing.
std::optional<std::uint8_t> blockShownByBackground(std::uint8_t glyph) {
    switch (glyph) {
        case 219: return kBlankBoardGlyph;
        case 220: return std::uint8_t{223};
        case 223: return std::uint8_t{220};
        case 221: return std::uint8_t{222};
        case 222: return std::uint8_t{221};
        default: return std::nullopt;
    }
}

// The glyph the board holds for one of glyphs 1..31 (card suits, arrows,
// faces): the character that stands in for it in plain text.
std::uint8_t nearestBoardGlyph(std::uint8_t code) {
    return isBoardGlyph(code) ? code : static_cast<std::uint8_t>(asciiStandInOfGlyph(code));
}

std::string offsetText(std::size_t offset) { return "offset " + std::to_string(offset); }

// The furthest row or column the cursor goes, from 0: a file can move it on
// without end.
constexpr int kLastCursorPlace = 99999;

// The reader's screen: the cursor, the colours, and the cells it lands on,
// with how far the art reaches beyond the board.
class AnsiScreen {
public:
    explicit AnsiScreen(int width) : width_(width) {}

    // As DOS and ANSI renderers do, the cursor goes to the next row as soon
    // as a character fills the last column. `code`: the character's code
    // page 437 code, 0 too. Whether it landed on the board.
    bool put(std::uint8_t code) {
        const BoardCell cell = cellOf(code);
        if (cell.glyph != kBlankBoardGlyph && cell.glyph != 255) {
            columnsUsed_ = std::max(columnsUsed_, column_ + 1);
            rowsUsed_ = std::max(rowsUsed_, row_ + 1);
        }
        const bool onBoard = column_ < kBoardColumns && row_ < kBoardRows;
        if (onBoard) board_.at(column_ + 1, row_ + 1) = cell;
        if (++column_ == width_) lineFeed();
        return onBoard;
    }
    void carriageReturn() { column_ = 0; }
    void lineFeed() {
        column_ = 0;
        row_ = std::min(kLastCursorPlace, row_ + 1);
    }
    void tab() { column_ = std::min(width_ - 1, (column_ / 8 + 1) * 8); }

    // A control sequence: ESC [ parameters final byte.
    void control(const std::vector<int>& parameters, bool privateMode, char final) {
        const auto parameter = [&](std::size_t i, int byDefault) {
            return i < parameters.size() && parameters[i] >= 0 ? parameters[i] : byDefault;
        };
        if (privateMode) return;
        const int count = std::max(1, parameter(0, 1));
        switch (final) {
            case 'A': row_ = std::max(0, row_ - count); break;
            case 'B': row_ = std::min(kLastCursorPlace, row_ + count); break;
            case 'C': column_ = std::min(width_ - 1, column_ + count); break;
            case 'D': column_ = std::max(0, std::min(column_, width_ - 1) - count); break;
            case 'H':
            case 'f':
                row_ = std::min(kLastCursorPlace, std::max(1, parameter(0, 1)) - 1);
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
    // How many columns and rows from the first hold something to see.
    int columnsUsed() const { return columnsUsed_; }
    int rowsUsed() const { return rowsUsed_; }

private:
    // The board has no background: a blank on a coloured background becomes
    // a full block in that colour; a glyph in a colour that black hides, on
    // a background that shows, is the background's block where it is one,
    // else in the nearest colour that shows.
    BoardCell cellOf(std::uint8_t code) const {
        const bool blank = code == 0 || code == 32 || code == 255;
        const Rgb8 background = rgbOf(background_, blinking_);
        const bool onColour = background != Rgb8{0, 0, 0};
        if (blank && onColour) return {219, boardColourOf(background_, blinking_)};
        const std::uint8_t glyph = code;
        if (onColour && isSeen(background) && !isSeen(rgbOf(foreground_, bold_))) {
            if (const auto block = blockShownByBackground(glyph)) {
                if (*block == kBlankBoardGlyph) return {};
                return {*block, boardColourOf(background_, blinking_)};
            }
            return {glyph, seenBoardColourOf(rgbOf(foreground_, bold_))};
        }
        return {glyph, boardColourOf(foreground_, bold_)};
    }

    void selectGraphicRendition(const std::vector<int>& parameters) {
        if (parameters.empty()) {
            reset();
            return;
        }
        // A 24-bit foreground that is the colour an SGR colour of the same
        // sequence gave is that colour, as terminal text writes 1..15.
        bool namedHere = false;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const int p = std::max(0, parameters[i]);
            if (p == 0) {
                reset();
            } else if (p == 1) {
                bold_ = true;
            } else if (p == 22) {
                bold_ = false;
            } else if (p == 5 || p == 6) {
                blinking_ = true;  // no blinking on the board: iCE colours' bright background
            } else if (p == 25) {
                blinking_ = false;
            } else if (p >= 30 && p <= 37) {
                foreground_ = {std::nullopt, p - 30};
                namedHere = true;
            } else if (p == 39) {
                foreground_ = {};
            } else if (p >= 40 && p <= 47) {
                background_ = {std::nullopt, p - 40};
            } else if (p == 49) {
                background_ = {std::nullopt, 0};
            } else if (p >= 90 && p <= 97) {
                foreground_ = {std::nullopt, p - 90 + 8};
                namedHere = true;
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
                    const Rgb8 rgb{level(i + 2), level(i + 3), level(i + 4)};
                    const bool named =
                        p == 38 && namedHere && !foreground_.rgb && rgb == rgbOf(foreground_, bold_);
                    if (!named) target = AnsiColour{rgb};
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
        blinking_ = false;
    }

    int width_;
    int column_ = 0;  // from 0
    int row_ = 0;
    std::array<int, 2> saved_{};
    AnsiColour foreground_;
    AnsiColour background_{std::nullopt, 0};
    bool bold_ = false;
    bool blinking_ = false;
    Board board_;
    int columnsUsed_ = 0;
    int rowsUsed_ = 0;
};

std::uint16_t littleEndian16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// The code page 437 code of a Unicode character: the lowest code that
// shows it, the glyphs 1..31 too.
std::optional<std::uint8_t> codeOfCharacter(char32_t character) {
    static const auto codes = [] {
        std::map<char32_t, std::uint8_t> map;
        for (int code = 1; code <= 255; ++code)
            map.emplace(unicodeOfGlyph(static_cast<std::uint8_t>(code)), static_cast<std::uint8_t>(code));
        return map;
    }();
    const auto found = codes.find(character);
    if (found == codes.end()) return std::nullopt;
    return found->second;
}

// Characters that text holds and code page 437 art read as UTF-8 seldom
// gives: letters of Latin, Greek and Cyrillic, punctuation and symbols,
// the East Asian scripts, emoji. Art's block and line bytes read as UTF-8
// give Armenian, Hebrew, Arabic and the like instead ("\xdb\xb0" is U+06F0).
bool isTextLike(char32_t c) {
    return (c >= 0xa0 && c <= 0x52f) || (c >= 0x1e00 && c <= 0x2bff) || (c >= 0x2e00 && c <= 0x9fff) ||
           (c >= 0xac00 && c <= 0xd7af) || (c >= 0xfe00 && c <= 0xffef) || (c >= 0x1f000 && c <= 0x1faff);
}

// Characters that add to the one before them: combining marks, variation
// selectors, the joiner of emoji and skin tones.
bool joinsThePrevious(char32_t c) {
    return (c >= 0x300 && c <= 0x36f) || (c >= 0xfe00 && c <= 0xfe0f) || c == 0x200d || c == 0x20e3 ||
           (c >= 0x1f3fb && c <= 0x1f3ff);
}

// Characters that take two columns in a terminal: the East Asian scripts and
// emoji.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) || (c >= 0xac00 && c <= 0xd7a3) ||
           (c >= 0xf900 && c <= 0xfaff) || (c >= 0xff00 && c <= 0xff60) || (c >= 0x1f300 && c <= 0x1faff);
}

// Whether the text is UTF-8: valid, with characters beyond ASCII, each of
// them one of code page 437's or one that text holds.
bool isUtf8Text(std::string_view text) {
    Utf8Decoder decoder;
    bool beyondAscii = false;
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        const auto step = decoder.take(byte);
        if (step == Utf8Decoder::Step::invalid || step == Utf8Decoder::Step::cutShort) return false;
        if (step != Utf8Decoder::Step::character || decoder.character() < 0x80) continue;
        const char32_t character = decoder.character();
        if (!codeOfCharacter(character) && !isTextLike(character) && !joinsThePrevious(character))
            return false;
        beyondAscii = true;
    }
    return beyondAscii && !decoder.inCharacter();
}

std::string hexByte(std::uint8_t byte) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

// "U+20AC": four hex digits at the least. (Without snprintf, which would
// bring the whole of printf into the page.)
std::string unicodeName(char32_t character) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string digits;
    for (auto rest = static_cast<std::uint32_t>(character); rest != 0 || digits.size() < 4; rest >>= 4U)
        digits.insert(digits.begin(), kDigits[rest & 15U]);
    return "U+" + digits;
}

// The characters that the board shows another glyph for, each named once
// with the glyph it shows.
class Replacements {
public:
    void add(char32_t character, std::uint8_t shown) {
        ++cells_;
        const auto same = [&](const auto& named) { return named.first == character; };
        if (std::find_if(named_.begin(), named_.end(), same) == named_.end())
            named_.emplace_back(character, shown);
    }
    // "3 cells changed: ♥ as v, € as ?".
    std::string note() const {
        if (named_.empty()) return {};
        constexpr std::size_t kMostNamed = 5;
        std::string text = std::to_string(cells_) + (cells_ == 1 ? " cell" : " cells") + " changed: ";
        for (std::size_t i = 0; i < std::min(named_.size(), kMostNamed); ++i) {
            if (i > 0) text += ", ";
            appendUtf8(text, named_[i].first);
            // By its number too where a notice of the board's glyphs cannot show it.
            if (!codeOfCharacter(named_[i].first)) text += " (" + unicodeName(named_[i].first) + ")";
            text += " as ";
            appendUtf8(text, unicodeOfGlyph(named_[i].second));
        }
        if (named_.size() > kMostNamed)
            text += " and " + std::to_string(named_.size() - kMostNamed) + " more";
        return text;
    }

private:
    std::vector<std::pair<char32_t, std::uint8_t>> named_;
    int cells_ = 0;
};

// "80 x 50 art: the left 40 x 23 shown", or nothing where all that is to
// be seen shows; the size as the SAUCE record gives it where that is larger.
std::string extentNote(int columnsUsed, int rowsUsed, int sauceColumns, int sauceRows) {
    const bool wider = columnsUsed > kBoardColumns;
    const bool longer = rowsUsed > kBoardRows;
    const std::string size = std::to_string(std::max(columnsUsed, sauceColumns)) + " x " +
                             std::to_string(std::max(rowsUsed, sauceRows)) + " art: the ";
    if (wider && longer) return size + "left 40 x 23 shown";
    if (wider) return size + "left 40 columns shown";
    if (longer) return size + "top 23 rows shown";
    return {};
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
        // A full row ends where viewers disagree: one that wraps at the
        // SAUCE record's 40 columns is on the next row already, one that
        // assumes 80 is not. Going back to where the row began and then to
        // the next line lands both at the next row's start.
        const bool full = written == kBoardColumns;
        if (full) art += "\x1b[s";
        for (int column = 1; column <= written; ++column) {
            const BoardCell cell = board.at(column, row);
            if (cell.colour != colour) {
                colour = cell.colour;
                art += colourSequence(cell.colour, false);
            }
            art += static_cast<char>(cell.glyph);
        }
        if (full && row < kBoardRows) art += "\x1b[u";
        if (!full || row < kBoardRows) art += "\r\n";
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

BoardReading readAnsiArt(std::string_view bytes) {
    int width = kDefaultAnsiWidth;
    int sauceRows = 0;
    std::string_view text = bytes;
    const bool sauce = hasSauceRecord(bytes);
    if (sauce) {
        const std::string_view record = bytes.substr(bytes.size() - kSauceSize);
        const int dataType = static_cast<std::uint8_t>(record[94]);
        const int fileType = static_cast<std::uint8_t>(record[95]);
        const int columns = littleEndian16(record, 96);
        if (dataType == 1 && fileType == 1 && columns > 0) width = columns;
        if (dataType == 1 && fileType == 1) sauceRows = littleEndian16(record, 98);
        text = bytes.substr(0, bytes.size() - kSauceSize);
    }
    text = text.substr(0, std::min(text.size(), text.find(kEndOfText)));
    const bool utf8 = !sauce && isUtf8Text(text);
    // Files from old Macs end their lines with CR alone.
    const bool lineEndIsCr = text.find('\n') == std::string_view::npos;

    AnsiScreen screen(width);
    Utf8Decoder decoder;
    Replacements replacements;
    // Puts a character's code; one the board does not hold as its stand-in.
    const auto show = [&](std::uint8_t code, char32_t character) {
        const std::uint8_t glyph = nearestBoardGlyph(code);
        if (screen.put(glyph) && glyph != code) replacements.add(character, glyph);
    };
    bool joining = false;  // the character before was a joiner: this one joins it too
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (byte == '\r') {
            if (lineEndIsCr) {
                screen.lineFeed();
            } else {
                screen.carriageReturn();
            }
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
                    value = std::min(kLastCursorPlace, std::max(0, value) * 10 + (c - '0'));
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
        } else if (byte == 0 || (byte == 127 && utf8)) {
            throw BoardFormatError("the byte " + hexByte(byte) + " at " + offsetText(at) +
                                   " is a control character that no cell shows");
        } else if (!utf8 || byte < 32) {
            // The other control codes are glyphs in art, as DOS showed them.
            show(byte, unicodeOfGlyph(byte));
        } else if (decoder.take(byte) == Utf8Decoder::Step::character) {
            // isUtf8Text made sure that every byte is part of a character.
            const char32_t character = decoder.character();
            const bool joins = joining || joinsThePrevious(character);
            joining = character == 0x200d;
            if (joins) continue;
            if (const auto code = codeOfCharacter(character)) {
                show(*code, character);
                continue;
            }
            if (screen.put('?')) replacements.add(character, '?');
            if (isWide(character)) screen.put(kBlankBoardGlyph);
        }
    }
    BoardReading reading{screen.board(), {}};
    const std::string notes[] = {
        extentNote(screen.columnsUsed(), screen.rowsUsed(), sauce ? width : 0, sauceRows),
        replacements.note(),
    };
    for (const std::string& note : notes) {
        if (note.empty()) continue;
        if (!reading.note.empty()) reading.note += "; ";
        reading.note += note;
    }
    return reading;
}

Board boardOfAnsiArt(std::string_view bytes) { return readAnsiArt(bytes).board; }

}  // namespace glow
