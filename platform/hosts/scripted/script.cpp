/*
 * parseScript turns a script's text into a start time, a list of keys and a list of snapshots. It
 * goes line by line: wordsOf splits the line, and the small parsers return nullopt for a bad word,
 * so that parseScript can throw a ScriptError with the line number. Times are whole hundredths of
 * a second throughout, which keeps them exact. They may repeat but not go back, and a clock
 * command must come before the other commands.
 */
#include "platform/hosts/scripted/script.h"

#include <cctype>
#include <map>
#include <optional>

#include "platform/numbers.h"

namespace glow {
namespace {

// Caps a TIME so that a replay ends within seconds of real time.
constexpr std::int64_t kLongestScriptHundredths = 7LL * 24 * 60 * 60 * 100;

// Empty text is no number, so a word that passes can go to stoi or stoll without an exception for
// missing digits; the callers limit the length.
bool isDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// "1.5" gives 150 and "1.05" gives 105, since a single decimal counts tenths. "1." and ".5" are
// refused: a point needs digits on both sides.
std::optional<std::int64_t> parseHundredths(std::string_view word) {
    const auto point = word.find('.');
    const std::string_view whole = word.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : word.substr(point + 1);
    // Nine digits keep the product within range: 999,999,999 * 100 fits easily in 64 bits.
    if (!isDigits(whole) || whole.size() > 9) return std::nullopt;
    if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 2 || !isDigits(fraction))) {
        return std::nullopt;
    }
    std::int64_t value = std::stoll(std::string(whole)) * 100;
    if (!fraction.empty()) {
        value += std::stoll(std::string(fraction)) * (fraction.size() == 1 ? 10 : 1);
    }
    return value;
}

// "01:02:03.5" gives (1 * 60 + 2) * 6000 + 350 = 372,350. Hours may have one digit; minutes and
// seconds need two.
std::optional<int> parseTimeOfDay(std::string_view word) {
    // HH:MM:SS with an optional .d or .dd
    const auto firstColon = word.find(':');
    const auto secondColon = word.find(':', firstColon == std::string_view::npos ? 0 : firstColon + 1);
    if (firstColon == std::string_view::npos || secondColon == std::string_view::npos) return std::nullopt;
    const std::string_view hours = word.substr(0, firstColon);
    const std::string_view minutes = word.substr(firstColon + 1, secondColon - firstColon - 1);
    if (!isDigits(hours) || !isDigits(minutes) || hours.size() > 2 || minutes.size() != 2) {
        return std::nullopt;
    }
    const auto seconds = parseHundredths(word.substr(secondColon + 1));
    // parseHundredths would take "5.0" as seconds; its first two characters "5." are not both
    // digits, so it is refused here.
    const std::string_view secondsText = word.substr(secondColon + 1, 2);
    if (!seconds || secondsText.size() != 2 || !isDigits(secondsText)) return std::nullopt;
    const int h = std::stoi(std::string(hours));
    const int m = std::stoi(std::string(minutes));
    // The largest time accepted is 23:59:59.99, or 8,639,999, which fits an int. A second of 60 is
    // refused.
    if (h > 23 || m > 59 || *seconds >= 60 * 100) return std::nullopt;
    return (h * 60 + m) * 60 * 100 + static_cast<int>(*seconds);
}

// Decimal, or hexadecimal after 0x: "27" and "0x1B" both give 27. The range is left to the caller,
// as four digits can reach 9999 or 0xFFFF.
std::optional<int> parseByteNumber(std::string_view word) {
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        word.remove_prefix(2);
        base = 16;
    }
    // Counted after the prefix is removed; the limit keeps stoi from overflowing.
    if (word.empty() || word.size() > 4) return std::nullopt;
    for (char c : word) {
        const bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                   : std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!ok) return std::nullopt;
    }
    return std::stoi(std::string(word), nullptr, base);
}

const std::map<std::string, KeyText, std::less<>>& namedKeys() {
    // Built on the first call and not freed, so references to it stay valid until the program
    // ends. std::less<> lets find take a string_view without making a string.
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
        // Relies on the codes from kF1 and from kAltF1 running on without a gap for ten keys: F3
        // is kF1 + 2. F11 and F12 are listed by name above.
        for (int n = 1; n <= 10; ++n) {
            (*map)["F" + std::to_string(n)] = extendedKey(static_cast<std::uint8_t>(scan::kF1 + n - 1));
            (*map)["Alt+F" + std::to_string(n)] =
                extendedKey(static_cast<std::uint8_t>(scan::kAltF1 + n - 1));
        }
        // Ctrl+A is 1 and Ctrl+Z is 26, so some share a character with a named key: Ctrl+M is 13,
        // like Enter.
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            (*map)[std::string("Ctrl+") + letter] = characterKey(static_cast<std::uint8_t>(letter - 'A' + 1));
        }
        return map;
    }();
    return *keys;
}

// Splits a line into words, dropping the comment. A '#' starts a comment,
// except as the whole key token of a key command ("1.00 key #").
std::vector<std::string_view> wordsOf(std::string_view line) {
    // The words are views into the line and must not outlive the script's text.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end == at) break;
        std::string_view word = line.substr(at, end - at);
        // Holds for a lone "#" as the third word; "1.00 key ##" still loses its token to the
        // comment and is then refused.
        const bool keyToken = words.size() == 2 && words[1] == "key" && word == "#";
        const auto hash = word.find('#');
        if (hash != std::string_view::npos && !keyToken) {
            // A comment may follow a word without a blank: "Esc#leave" gives "Esc".
            if (hash > 0) words.push_back(word.substr(0, hash));
            break;
        }
        words.push_back(word);
        at = end;
    }
    return words;
}

// Marked noreturn so that the compiler knows the code after a failed check is not reached.
[[noreturn]] void failAt(int line, const std::string& what) { throw ScriptError(line, what); }

std::string quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

}  // namespace

// Expects zero or more. The fraction is padded to two digits: 105 gives "1.05", where plain
// joining would give "1.5".
std::string formatHundredths(std::int64_t hundredths) {
    std::string fraction = std::to_string(hundredths % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    return std::to_string(hundredths / 100) + "." + fraction;
}

KeyText keyTextOfToken(std::string_view token) {
    // Printable characters stand for themselves. The blank is left out, as it separates words, and
    // is written Space.
    if (token.size() == 1 && token[0] > 32 && token[0] < 127) {
        return characterKey(static_cast<std::uint8_t>(token[0]));
    }
    const auto& keys = namedKeys();
    const auto found = keys.find(token);
    // No line number is known here; parseScript catches this and adds it.
    if (found == keys.end()) throw std::invalid_argument("unknown key " + quoted(token));
    return found->second;
}

Script parseScript(std::string_view text) {
    Script script;
    bool anyCommand = false;
    std::int64_t lastTime = 0;
    int lineNumber = 0;
    // The second condition lets an empty text pass through once as an empty line. A newline at the
    // end of the text starts no further line.
    while (!text.empty() || lineNumber == 0) {
        ++lineNumber;
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        // Accepts CRLF line ends; otherwise the '\r' would become part of the last word.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos) throw ScriptError(lineNumber, "NUL byte in line");

        const auto words = wordsOf(line);
        // Blank and comment lines do not set anyCommand, so they may stand before clock.
        if (words.empty()) continue;

        if (words[0] == "clock") {
            // clock sets anyCommand as well, so a second clock is refused here too.
            if (anyCommand) failAt(lineNumber, "clock must come before any other command");
            if (words.size() != 2) failAt(lineNumber, "clock takes one time of day, as HH:MM:SS.hh");
            const auto start = parseTimeOfDay(words[1]);
            if (!start) failAt(lineNumber, "bad time of day " + quoted(words[1]) + ", expected HH:MM:SS.hh");
            script.startOfDayHundredths = *start;
            anyCommand = true;
            continue;
        }
        anyCommand = true;
        const auto time = parseHundredths(words[0]);
        if (!time)
            failAt(lineNumber,
                   "bad time " + quoted(words[0]) + ", expected seconds with at most two decimals");
        if (*time > kLongestScriptHundredths)
            failAt(lineNumber, "time " + quoted(words[0]) + " is too far ahead");
        // Equal times pass, so several commands can share one moment and keep their order within
        // their list.
        if (*time < lastTime) {
            failAt(lineNumber,
                   "time " + formatHundredths(*time) + " goes back before " + formatHundredths(lastTime));
        }
        lastTime = *time;
        if (words.size() < 2) failAt(lineNumber, "missing command after the time");

        if (words[1] == "key") {
            if (words.size() < 3) failAt(lineNumber, "missing key token");
            KeyText key;
            // Index of the first word that does not belong to the key: 3 after a token, 4 after
            // "byte N" or "ext N". A word found there is an error.
            std::size_t used = 3;
            if (words[2] == "byte" || words[2] == "ext") {
                if (words.size() < 4) failAt(lineNumber, "missing number after " + std::string(words[2]));
                const auto number = parseByteNumber(words[3]);
                // "byte 0" is refused while "ext 0" is accepted; both end at 255, so the casts
                // below lose nothing.
                const int low = words[2] == "byte" ? 1 : 0;
                if (!number || *number < low || *number > 255) {
                    failAt(lineNumber, "bad number " + quoted(words[3]) + " for " + std::string(words[2]) +
                                           ", expected " + std::to_string(low) + "..255");
                }
                key = words[2] == "byte" ? characterKey(static_cast<std::uint8_t>(*number))
                                         : extendedKey(static_cast<std::uint8_t>(*number));
                used = 4;
            } else {
                try {
                    key = keyTextOfToken(words[2]);
                } catch (const std::invalid_argument& e) {
                    failAt(lineNumber, e.what());
                }
            }
            if (words.size() > used)
                failAt(lineNumber, "unexpected " + quoted(words[used]) + " after the key");
            script.keys.push_back({*time, key});
        } else if (words[1] == "snapshot") {
            if (words.size() < 3) failAt(lineNumber, "missing snapshot file");
            if (words.size() > 3)
                failAt(lineNumber, "unexpected " + quoted(words[3]) + " after the file name");
            // The name is copied, as the words are views into the caller's text. It can hold no
            // blank and no '#', since wordsOf splits there. The line number is kept with it.
            script.snapshots.push_back({*time, std::string(words[2]), lineNumber});
        } else {
            failAt(lineNumber, "unknown command " + quoted(words[1]) + ", expected key or snapshot");
        }
    }
    return script;
}

}  // namespace glow
