#include "platform/hosts/terminal/terminal_queries.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <variant>
#include <vector>

#include "platform/hosts/terminal/terminal_modes.h"

namespace glow {
namespace {

// Two characters of ambiguous width, each one column in a UTF-8 terminal
// that draws them narrow: e with acute (whose bytes an 8-bit terminal shows
// as two characters) and a box-drawing line.
constexpr std::string_view kQueries =
    "\x1b[H\xc3\xa9\xe2\x94\x80\x1b[6n"  // the probe, and where it left the cursor
    "\x1b[999;999H\x1b[6n"               // the bottom-right corner: the size
    "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\"     // a 24-bit colour, and what was kept of it
    "\x1b[0m\x1b[?u"                     // the keyboard protocol's flags
    "\x1b[?25$p\x1b[?7$p"                // the cursor and line wrap as they were
    "\x1b[?1016$p"                       // whether the pointer comes in pixels all the same
    // The colours it shows for its 16 basic ones, one question each.
    "\x1b]4;0;?\x1b\\\x1b]4;1;?\x1b\\\x1b]4;2;?\x1b\\\x1b]4;3;?\x1b\\\x1b]4;4;?\x1b\\\x1b]4;5;?\x1b\\"
    "\x1b]4;6;?\x1b\\\x1b]4;7;?\x1b\\\x1b]4;8;?\x1b\\\x1b]4;9;?\x1b\\\x1b]4;10;?\x1b\\\x1b]4;11;?\x1b\\"
    "\x1b]4;12;?\x1b\\\x1b]4;13;?\x1b\\\x1b]4;14;?\x1b\\\x1b]4;15;?\x1b\\"
    "\x1b[c";  // the device attributes, answered last

std::vector<std::string_view> splitParameters(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at] == ';' || text[at] == ':') {
            parts.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    return parts;
}

std::optional<int> numberOf(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string_view startupQueries() { return kQueries; }

std::optional<bool> keepsDirectColourByAnswer(std::string_view deviceControlString) {
    // "1$r" and the colours as an SGR sequence would set them, up to 'm'.
    constexpr std::string_view kValid = "1$r";
    if (!deviceControlString.starts_with(kValid) || !deviceControlString.ends_with('m')) return std::nullopt;
    const auto parts = splitParameters(
        deviceControlString.substr(kValid.size(), deviceControlString.size() - kValid.size() - 1));
    const auto isNumber = [](std::string_view part, int value) { return numberOf(part) == value; };
    for (std::size_t at = 0; at + 1 < parts.size(); ++at) {
        if (!isNumber(parts[at], 38) || !isNumber(parts[at + 1], 2)) continue;
        // 38;2;R;G;B, or 38:2:S:R:G:B with a colour space S that may be empty.
        for (std::size_t skip : {0u, 1u}) {
            const std::size_t red = at + 2 + skip;
            if (red + 2 < parts.size() && isNumber(parts[red], 1) && isNumber(parts[red + 1], 2) &&
                isNumber(parts[red + 2], 3))
                return true;
        }
    }
    return false;
}

std::optional<std::pair<int, Rgb8>> basicColourByAnswer(std::string_view operatingSystemCommand) {
    // 4 ; number ; rgb: red / green / blue, each of 1 to 4 hexadecimal digits.
    const auto parts = splitParameters(operatingSystemCommand);
    constexpr std::string_view kRgb = "rgb";
    if (parts.size() != 4 || numberOf(parts[0]) != 4 || parts[2] != kRgb) return std::nullopt;
    const std::optional<int> number = numberOf(parts[1]);
    if (!number || *number < 0 || *number > 15) return std::nullopt;
    std::array<std::uint8_t, 3> levels{};
    std::string_view rest = parts[3];
    for (std::uint8_t& level : levels) {
        const std::size_t end = std::min(rest.find('/'), rest.size());
        const std::string_view digits = rest.substr(0, end);
        unsigned value = 0;
        const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (digits.empty() || digits.size() > 4 || error != std::errc() ||
            stop != digits.data() + digits.size())
            return std::nullopt;
        const unsigned largest = (1u << (4 * digits.size())) - 1;
        level = static_cast<std::uint8_t>((value * 255 + largest / 2) / largest);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    if (!rest.empty()) return std::nullopt;
    return std::pair(*number, Rgb8{levels[0], levels[1], levels[2]});
}

void takeReply(const TerminalReply& reply, TerminalAnswers& answers) {
    if (const auto* report = std::get_if<CursorPositionReport>(&reply)) {
        if (!answers.probeColumns) {
            answers.probeColumns = report->column - 1;
        } else if (!answers.rows) {
            answers.rows = report->row;
            answers.columns = report->column;
        }
    } else if (const auto* controlString = std::get_if<ControlStringReply>(&reply)) {
        // Any other device control string is an answer to nobody.
        if (const auto kept = keepsDirectColourByAnswer(controlString->body))
            answers.keepsDirectColour = kept;
    } else if (const auto* command = std::get_if<OperatingSystemCommandReply>(&reply)) {
        if (const auto colour = basicColourByAnswer(command->body))
            answers.basicColours[static_cast<std::size_t>(colour->first)] = colour->second;
    } else if (const auto* flags = std::get_if<KeyboardFlagsReply>(&reply)) {
        answers.keyboardFlags = flags->flags;
    } else if (const auto* mode = std::get_if<ModeReply>(&reply)) {
        std::optional<bool> set;
        if (mode->state == ModeReply::set || mode->state == ModeReply::alwaysSet) set = true;
        if (mode->state == ModeReply::reset || mode->state == ModeReply::alwaysReset) set = false;
        if (mode->mode == kCursorMode) answers.modes.cursorShown = set;
        if (mode->mode == kAutowrapMode) answers.modes.autowrap = set;
        if (mode->mode == kPixelPointerMode) answers.pointerInPixels = set;
    } else if (std::holds_alternative<DeviceAttributesReply>(reply)) {
        answers.complete = true;
    }
}

TerminalAnswers readAnswers(int inputFd, std::chrono::milliseconds limit, TimedKeyDecoder& decoder,
                            std::vector<KeyText>& keys) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point asked = Clock::now();
    decoder.expectAnswers(kStartupCursorReports, asked);
    TerminalAnswers answers;
    const Clock::time_point deadline = asked + limit;
    while (!answers.complete) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd ready{inputFd, POLLIN, 0};
        const int count = poll(&ready, 1, static_cast<int>(left.count()));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0 || (ready.revents & POLLIN) == 0) break;
        std::array<char, 1024> bytes{};
        const ssize_t got = read(inputFd, bytes.data(), bytes.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;  // the host finds out the rest when it reads on
        DecodedInput decoded;
        const Clock::time_point now = Clock::now();
        decoder.feed(std::string_view(bytes.data(), static_cast<std::size_t>(got)), now, decoded);
        for (const TerminalReply& reply : decoded.replies)
            takeReply(reply, answers);
        keys.insert(keys.end(), decoded.keys.begin(), decoded.keys.end());
    }
    return answers;
}

}  // namespace glow
