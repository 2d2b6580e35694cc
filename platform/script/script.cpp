/*
 * Reads a script of timed commands line by line and turns keys, gestures and snapshots into
 * ScriptCommand values. ScriptReader pulls bytes from a ScriptInput into one buffer, nextLine cuts
 * lines out of it, and parseLine splits each into Words and checks them strictly, so that any
 * mistake ends in a ScriptError with its line number. An optional clock line must come before the
 * commands, and times may not go back. parseScript runs the reader over a whole text, while
 * keyTextOfToken and tokenOfKeyText translate between key names and key texts.
 */
#include "platform/script/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "platform/boards/board_chunk.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

// Caps a TIME so that a replay ends within seconds of real time.
constexpr std::int64_t kLongestScriptHundredths = 7LL * 24 * 60 * 60 * 100;

// An empty word counts as no digits, so callers can hand an accepted word to std::stoi or
// std::stoll without meeting an exception for missing digits.
bool isDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Works in whole numbers to avoid rounding: "12" gives 1200, "1.5" gives 150 and "1.05" gives 105.
// Digits are needed on both sides of a point, so ".5" and "5." are refused.
std::optional<std::int64_t> parseHundredths(std::string_view word) {
    const auto point = word.find('.');
    const std::string_view whole = word.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : word.substr(point + 1);
    // Nine digits keep the value below 100,000,000,000 hundredths, well inside 64 bits.
    if (!isDigits(whole) || whole.size() > 9) return std::nullopt;
    if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 2 || !isDigits(fraction))) {
        return std::nullopt;
    }
    std::int64_t value = std::stoll(std::string(whole)) * 100;
    if (!fraction.empty()) {
        // A single decimal counts tenths, so it is worth ten hundredths.
        value += std::stoll(std::string(fraction)) * (fraction.size() == 1 ? 10 : 1);
    }
    return value;
}

// The bytes of a word of hexadecimal digits, two a byte.
std::optional<std::vector<std::uint8_t>> bytesOfHex(std::string_view word) {
    if (word.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(word.size() / 2);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char* const first = word.data() + at * 2;
        const auto [end, error] = std::from_chars(first, first + 2, bytes[at], 16);
        // from_chars stops quietly at the first character that is no hexadecimal digit, so "4g"
        // would pass as 4 without the test of the end.
        if (error != std::errc() || end != first + 2) return std::nullopt;
    }
    return bytes;
}

std::optional<int> parseTimeOfDay(std::string_view word) {
    // HH:MM:SS with an optional .d or .dd
    const auto firstColon = word.find(':');
    // Without a first colon the search starts at 0 and finds none either, so the test below covers
    // both cases.
    const auto secondColon = word.find(':', firstColon == std::string_view::npos ? 0 : firstColon + 1);
    if (firstColon == std::string_view::npos || secondColon == std::string_view::npos) return std::nullopt;
    const std::string_view hours = word.substr(0, firstColon);
    const std::string_view minutes = word.substr(firstColon + 1, secondColon - firstColon - 1);
    if (!isDigits(hours) || !isDigits(minutes) || hours.size() > 2 || minutes.size() != 2) {
        return std::nullopt;
    }
    const auto seconds = parseHundredths(word.substr(secondColon + 1));
    // parseHundredths would accept a single digit of seconds; this asks for two, so "12:34:5" is
    // refused.
    const std::string_view secondsText = word.substr(secondColon + 1, 2);
    if (!seconds || secondsText.size() != 2 || !isDigits(secondsText)) return std::nullopt;
    const int h = std::stoi(std::string(hours));
    const int m = std::stoi(std::string(minutes));
    if (h > 23 || m > 59 || *seconds >= 60 * 100) return std::nullopt;
    // Hundredths since midnight: "12:34:56.5" gives 754 * 6000 + 5650 = 4529650. The largest
    // result, for 23:59:59.99, is 8639999 and fits an int.
    return (h * 60 + m) * 60 * 100 + static_cast<int>(*seconds);
}

// The most digits a byte's number may have after its 0x, if any.
constexpr std::size_t kMostNumberDigits = 4;

struct ByteNumber {
    std::optional<int> value;  // none for no number, or one with too many digits
    bool tooManyDigits = false;
};

// "27" and "0x1B" both give 27. A leading zero does not mean octal, since the base is passed on
// explicitly. The range is left to the caller: "0xffff" is returned as 65535.
ByteNumber parseByteNumber(std::string_view word) {
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        word.remove_prefix(2);
        base = 16;
    }
    if (word.empty()) return {};
    for (char c : word) {
        const bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                   : std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!ok) return {};
    }
    // Tested after the digits, so that a word with a wrong character is reported as no number and
    // not as too long. Four digits also keep std::stoi from overflowing.
    if (word.size() > kMostNumberDigits) return {std::nullopt, true};
    return {std::stoi(std::string(word), nullptr, base)};
}

// Built on the first call and never freed, so the reference stays valid until the program ends.
// The transparent comparison lets a string_view be looked up without making a string.
const std::map<std::string, KeyText, std::less<>>& namedKeys() {
    static const auto* const keys = [] {
        auto* map = new std::map<std::string, KeyText, std::less<>>{
            {"Space", characterKey(32)},          {"Esc", characterKey(27)},
            {"Enter", characterKey(13)},          {"Tab", characterKey(9)},
            {"Backspace", characterKey(8)},       {"Up", extendedKey(scan::kUp)},
            {"Down", extendedKey(scan::kDown)},   {"Left", extendedKey(scan::kLeft)},
            {"Right", extendedKey(scan::kRight)}, {"Home", extendedKey(scan::kHome)},
            {"End", extendedKey(scan::kEnd)},     {"PgUp", extendedKey(scan::kPgUp)},
            {"PgDn", extendedKey(scan::kPgDn)},   {"Ins", extendedKey(scan::kIns)},
            {"Del", extendedKey(scan::kDel)},     {"F11", extendedKey(scan::kF11)},
            {"F12", extendedKey(scan::kF12)}};
        // Relies on the scan codes of F1 to F10, and those of Alt+F1 to Alt+F10, each being
        // consecutive; F11 and F12 are listed by themselves above.
        for (int n = 1; n <= 10; ++n) {
            (*map)["F" + std::to_string(n)] = extendedKey(static_cast<std::uint8_t>(scan::kF1 + n - 1));
            (*map)["Alt+F" + std::to_string(n)] =
                extendedKey(static_cast<std::uint8_t>(scan::kAltF1 + n - 1));
        }
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            (*map)[std::string("Ctrl+") + letter] = characterKey(static_cast<std::uint8_t>(letter - 'A' + 1));
        }
        return map;
    }();
    return *keys;
}

// The words of a line, one at a time, without its comment. A '#' starts a
// comment, except as the whole key token of a key command ("1.00 key #").
class Words {
public:
    // Keeps a view, as do the words it returns, so the line's bytes must outlive them.
    explicit Words(std::string_view line) : line_(line) {}

    std::optional<std::string_view> next() {
        if (ended_) return std::nullopt;
        while (at_ < line_.size() && (line_[at_] == ' ' || line_[at_] == '\t'))
            ++at_;
        std::size_t end = at_;
        while (end < line_.size() && line_[end] != ' ' && line_[end] != '\t')
            ++end;
        if (end == at_) {
            ended_ = true;
            return std::nullopt;
        }
        std::string_view word = line_.substr(at_, end - at_);
        at_ = end;
        // Two words have been handed out and the second was "key", so this is the key token. In
        // "1.00 key # # note" the first '#' is the key and the second starts the comment.
        const bool keyToken = count_ == 2 && secondIsKey_ && word == "#";
        const auto hash = word.find('#');
        if (hash != std::string_view::npos && !keyToken) {
            ended_ = true;
            if (hash == 0) return std::nullopt;
            // A '#' inside a word ends it there: "a#b" yields "a", and the next call reports the
            // end of the line.
            word = word.substr(0, hash);
        }
        if (count_ == 1) secondIsKey_ = word == "key";
        ++count_;
        return word;
    }

private:
    std::string_view line_;
    std::size_t at_ = 0;
    int count_ = 0;
    bool secondIsKey_ = false;
    bool ended_ = false;
};

// How much of the script the reader takes from its input at a time; more
// than the longest line, so that a whole line always fits.
constexpr std::size_t kReadBytes = 64 * 1024;
// nextLine keeps at most the longest line and one more byte when it refills, so there is room left
// in the buffer. With none, it would ask for 0 bytes and take the answer for the end of input.
static_assert(kReadBytes > 2 * kLongestScriptLine);

[[noreturn]] void failAt(std::int64_t line, const std::string& what) { throw ScriptError(line, what); }

// Editors that write a byte-order mark at the start of a text file would
// otherwise have it read as part of the first word.
void refuseByteOrderMark(std::string_view firstLine) {
    if (firstLine.starts_with("\xef\xbb\xbf"))
        failAt(1, "the script starts with a UTF-8 byte-order mark: save it without one");
    if (firstLine.starts_with("\xff\xfe") || firstLine.starts_with("\xfe\xff"))
        failAt(1, "the script is UTF-16 text (it starts with a byte-order mark): save it as UTF-8");
}

// A whole number of at most four decimal digits.
std::optional<int> parseCount(std::string_view word) {
    // The digit limit rules out an overflow in std::stoi; the callers check the range.
    if (!isDigits(word) || word.size() > 4) return std::nullopt;
    return std::stoi(std::string(word));
}

// COLUMN ROW of a cell on the board.
BoardPosition parseCell(Words& words, std::string_view column, std::int64_t line) {
    // The caller has already taken the column. This lets drag stop cleanly when no further column
    // follows, while a column without its row is still an error.
    const auto row = words.next();
    if (!row) failAt(line, "missing row after the column " + quotedWord(column));
    const auto c = parseCount(column);
    const auto r = parseCount(*row);
    if (!c || *c < 1 || *c > kBoardColumns)
        failAt(line, "bad column " + quotedWord(column) + ", expected 1.." + std::to_string(kBoardColumns));
    if (!r || *r < 1 || *r > kBoardRows)
        failAt(line, "bad row " + quotedWord(*row) + ", expected 1.." + std::to_string(kBoardRows));
    return {*c, *r};
}

void refuseMore(Words& words, std::int64_t line) {
    if (const auto extra = words.next()) failAt(line, "unexpected " + quotedWord(*extra) + " at the end");
}

// The gesture a command names, with its words; none for another command.
std::optional<Gesture> gestureOfWords(std::string_view command, Words& words, std::int64_t line) {
    if (command == "click" || command == "secondclick") {
        const auto column = words.next();
        if (!column) failAt(line, std::string(command) + " takes a cell: COLUMN ROW");
        const BoardPosition cell = parseCell(words, *column, line);
        refuseMore(words, line);
        if (command == "click") return Click{cell};
        return SecondClick{cell};
    }
    if (command == "drag") {
        Drag drag;
        while (const auto column = words.next())
            drag.cells.push_back(parseCell(words, *column, line));
        if (drag.cells.empty()) failAt(line, "drag takes the cells it enters: COLUMN ROW COLUMN ROW ...");
        return drag;
    }
    if (command == "pick") {
        const auto what = words.next();
        if (!what || (*what != "glyph" && *what != "colour")) failAt(line, "pick takes glyph N or colour N");
        const auto number = words.next();
        if (!number) failAt(line, "missing number after pick " + std::string(*what));
        const Pick::Kind kind = *what == "glyph" ? Pick::Kind::glyph : Pick::Kind::colour;
        const auto value = parseCount(*number);
        // parseCount accepts up to 9999; isPickable then decides whether the number suits the
        // kind.
        if (!value || !isPickable({kind, *value})) {
            failAt(line,
                   "bad " + std::string(*what) + " " + quotedWord(*number) +
                       (kind == Pick::Kind::glyph ? ", expected 32..255" : ", expected 1..15 or 20..245"));
        }
        refuseMore(words, line);
        return Pick{kind, *value};
    }
    if (command == "undo" || command == "redo") {
        refuseMore(words, line);
        if (command == "undo") return Undo{};
        return Redo{};
    }
    // No word after the command has been used up here, and parseLine reports the command as
    // unknown.
    return std::nullopt;
}

}  // namespace

// Expects a time that is not negative. The padding matters for small fractions: 1205 becomes
// "12.05", not "12.5".
std::string formatHundredths(std::int64_t hundredths) {
    std::string fraction = std::to_string(hundredths % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    return std::to_string(hundredths / 100) + "." + fraction;
}

KeyText keyTextOfToken(std::string_view token) {
    // The printable characters except the space stand for themselves, so "1" is the key 1; the
    // space needs its name, because blanks separate words.
    if (token.size() == 1 && token[0] > 32 && token[0] < 127) {
        return characterKey(static_cast<std::uint8_t>(token[0]));
    }
    const auto& keys = namedKeys();
    const auto found = keys.find(token);
    // The line number is not known here, so parseLine catches this exception and throws it again
    // as a ScriptError.
    if (found == keys.end()) throw std::invalid_argument("unknown key " + quotedWord(token));
    return found->second;
}

std::string tokenOfKeyText(std::string_view key) {
    if (key.empty()) return {};
    const auto code = static_cast<unsigned char>(key.back());
    if (key.size() == 1 && code > 32 && code < 127) return std::string(key);
    // A name where there is one; Tab, Backspace and Enter before Ctrl+I, H, M.
    std::string named;
    // Searches by value, in name order. A Ctrl+ name found first is replaced by a later name for
    // the same key: "Ctrl+M" comes before "Enter" and gives way to it.
    for (const auto& [name, text] : namedKeys()) {
        if (text == key && (named.empty() || named.starts_with("Ctrl+"))) named = name;
    }
    if (!named.empty()) return named;
    char number[8];
    // Keys without a name are written in the form parseLine reads back: a single byte 200 becomes
    // "byte 200", a longer key text "ext" and its last byte in hexadecimal.
    if (key.size() == 1) {
        std::snprintf(number, sizeof number, "%u", code);
        return std::string("byte ") + number;
    }
    std::snprintf(number, sizeof number, "0x%02x", code);
    return std::string("ext ") + number;
}

ScriptInput textInput(std::string_view text) {
    // Each call hands out the next bytes and shortens the captured view; once it is empty the
    // count is 0, which the reader takes as the end. The text itself is not copied and must
    // outlive the function.
    return [text](char* buffer, std::size_t size) mutable {
        const std::size_t count = std::min(size, text.size());
        std::copy_n(text.begin(), count, buffer);
        text.remove_prefix(count);
        return count;
    };
}

ScriptReader::ScriptReader(ScriptInput input) : input_(std::move(input)), buffer_(kReadBytes) {
    std::string_view line;
    // Reads ahead to the clock line or the first command, so that the start of day is known as
    // soon as the reader exists. A clock line ends the loop with nothing waiting; a command is
    // kept in first_ for next. Errors in these early lines are thrown from the constructor.
    while (!anyCommand_ && nextLine(line))
        firstWaiting_ = parseLine(line, first_);
}

bool ScriptReader::next(ScriptCommand& command) {
    if (firstWaiting_) {
        firstWaiting_ = false;
        command = std::move(first_);
        return true;
    }
    std::string_view line;
    // Blank lines, comments and the clock make parseLine return false and are passed over.
    while (nextLine(line)) {
        if (parseLine(line, command)) return true;
    }
    return false;
}

// Only the bytes of one line and the rest of the buffer are looked at: a
// line longer than the limit is refused without reading it to its end.
bool ScriptReader::nextLine(std::string_view& line) {
    for (;;) {
        const char* const start = buffer_.data() + lineStart_;
        const std::size_t unread = bufferEnd_ - lineStart_;
        const auto* const newline = static_cast<const char*>(std::memchr(start, '\n', unread));
        // A line is ready when its newline is in the buffer, when it is already too long, or when
        // the input ended without a final newline. The + 1 leaves room for a '\r' after a line of
        // the longest allowed length.
        if (newline != nullptr || unread > kLongestScriptLine + 1 || (inputEnded_ && unread > 0)) {
            const std::size_t length =
                newline != nullptr ? static_cast<std::size_t>(newline - start) : unread;
            // The view points into the buffer and holds until the next call, which may move the
            // bytes.
            line = std::string_view(start, length);
            ++lineNumber_;
            lineStart_ += newline != nullptr ? length + 1 : length;
            if (lineNumber_ == 1) refuseByteOrderMark(line);
            if (line.find('\0') != std::string_view::npos) failAt(lineNumber_, "NUL byte in line");
            // Removed before the length test, so the '\r' of a CRLF line end does not count
            // towards the limit.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.size() > kLongestScriptLine) {
                failAt(lineNumber_, "line longer than " + std::to_string(kLongestScriptLine) + " bytes");
            }
            return true;
        }
        if (inputEnded_) return false;
        // Moves the unfinished line to the front to make room behind it; the old and new places
        // may overlap, hence memmove.
        std::memmove(buffer_.data(), start, unread);
        lineStart_ = 0;
        bufferEnd_ = unread;
        const std::size_t count = input_(buffer_.data() + bufferEnd_, buffer_.size() - bufferEnd_);
        // Remembered rather than returned at once, because a last line without a newline may still
        // be waiting in the buffer.
        if (count == 0) inputEnded_ = true;
        bufferEnd_ += count;
    }
}

bool ScriptReader::parseLine(std::string_view line, ScriptCommand& parsed) {
    Words words(line);
    const auto first = words.next();
    if (!first) return false;

    if (*first == "clock") {
        // Also refuses a second clock, since the first one sets anyCommand_.
        if (anyCommand_) failAt(lineNumber_, "clock must come before any other command");
        const auto timeOfDay = words.next();
        if (!timeOfDay || words.next()) failAt(lineNumber_, "clock takes one time of day, as HH:MM:SS.hh");
        const auto start = parseTimeOfDay(*timeOfDay);
        if (!start)
            failAt(lineNumber_, "bad time of day " + quotedWord(*timeOfDay) + ", expected HH:MM:SS.hh");
        startOfDay_ = *start;
        anyCommand_ = true;
        return false;
    }
    anyCommand_ = true;
    const auto time = parseHundredths(*first);
    if (!time)
        failAt(lineNumber_,
               "bad time " + quotedWord(*first) + ", expected seconds with at most two decimals");
    if (*time > kLongestScriptHundredths)
        failAt(lineNumber_, "time " + quotedWord(*first) + " is too far ahead");
    // Equal times are allowed, so several commands can share one moment and keep the order of
    // their lines.
    if (*time < lastTime_) {
        failAt(lineNumber_,
               "time " + formatHundredths(*time) + " goes back before " + formatHundredths(lastTime_));
    }
    lastTime_ = *time;
    const auto command = words.next();
    if (!command) failAt(lineNumber_, "missing command after the time");

    // The fields for other kinds keep what an earlier command left in them when the caller reuses
    // the object, so `kind` must be looked at first.
    parsed.atHundredths = *time;
    parsed.line = lineNumber_;
    if (*command == "key") {
        const auto token = words.next();
        if (!token) failAt(lineNumber_, "missing key token");
        parsed.kind = ScriptCommand::Kind::key;
        if (*token == "byte" || *token == "ext") {
            const auto numberWord = words.next();
            if (!numberWord) failAt(lineNumber_, "missing number after " + std::string(*token));
            const auto [number, tooManyDigits] = parseByteNumber(*numberWord);
            // A byte of 0 is refused, while ext accepts it.
            const int low = *token == "byte" ? 1 : 0;
            const std::string what = "bad number " + quotedWord(*numberWord) + " for " + std::string(*token);
            if (tooManyDigits)
                failAt(lineNumber_, what + ": more than " + std::to_string(kMostNumberDigits) + " digits");
            if (!number || *number < low || *number > 255)
                failAt(lineNumber_, what + ", expected " + std::to_string(low) + "..255");
            parsed.key = *token == "byte" ? characterKey(static_cast<std::uint8_t>(*number))
                                          : extendedKey(static_cast<std::uint8_t>(*number));
        } else {
            try {
                parsed.key = keyTextOfToken(*token);
            } catch (const std::invalid_argument& e) {
                failAt(lineNumber_, e.what());
            }
        }
        if (const auto extra = words.next())
            failAt(lineNumber_, "unexpected " + quotedWord(*extra) + " after the key");
    } else if (*command == "board") {
        const auto data = words.next();
        if (!data) failAt(lineNumber_, "missing board data");
        if (const auto extra = words.next())
            failAt(lineNumber_, "unexpected " + quotedWord(*extra) + " after the board data");
        const auto bytes = bytesOfHex(*data);
        if (!bytes) failAt(lineNumber_, "bad board data: expected hexadecimal digits, two a byte");
        // The digits are valid by now, but the bytes may still not form a board; that error gets
        // its line number here.
        try {
            parsed.gesture = openedBoard(boardOfChunkData(*bytes));
        } catch (const BoardFormatError& error) {
            failAt(lineNumber_, std::string("bad board data: ") + error.what());
        }
        parsed.kind = ScriptCommand::Kind::gesture;
    } else if (*command == "snapshot") {
        const auto file = words.next();
        if (!file) failAt(lineNumber_, "missing snapshot file");
        if (const auto extra = words.next())
            failAt(lineNumber_, "unexpected " + quotedWord(*extra) + " after the file name");
        parsed.kind = ScriptCommand::Kind::snapshot;
        // Copied, because the word points into the buffer that the next line may overwrite. A file
        // name is a single word, so it cannot contain blanks.
        parsed.file.assign(*file);
    } else if (auto gesture = gestureOfWords(*command, words, lineNumber_)) {
        parsed.kind = ScriptCommand::Kind::gesture;
        parsed.gesture = std::move(*gesture);
    } else {
        failAt(lineNumber_,
               "unknown command " + quotedWord(*command) +
                   ", expected key, snapshot, click, secondclick, drag, pick, undo, redo or board");
    }
    return true;
}

Script parseScript(std::string_view text) {
    ScriptReader reader(textInput(text));
    Script script;
    // Already settled by the constructor, before any command is taken.
    script.startOfDayHundredths = reader.startOfDayHundredths();
    ScriptCommand command;
    while (reader.next(command)) {
        if (command.kind == ScriptCommand::Kind::key) {
            script.keys.push_back({command.atHundredths, command.key, nullptr});
        } else if (command.kind == ScriptCommand::Kind::gesture) {
            // Gestures share the list with the keys, so their order among each other is kept; an
            // entry with a gesture has an empty key text, and one with a key has a null pointer.
            script.keys.push_back(
                {command.atHundredths, {}, std::make_shared<const Gesture>(std::move(command.gesture))});
        } else {
            script.snapshots.push_back({command.atHundredths, command.file, command.line});
        }
    }
    return script;
}

}  // namespace glow
