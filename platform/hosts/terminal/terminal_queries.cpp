#include "platform/hosts/terminal/terminal_queries.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <vector>

namespace glow {
namespace {

constexpr char kEsc = '\x1b';

// Two characters of ambiguous width, each one column in a UTF-8 terminal
// that draws them narrow: e with acute (whose bytes an 8-bit terminal shows
// as two characters) and a box-drawing line.
constexpr std::string_view kQueries =
    "\x1b[H\xc3\xa9\xe2\x94\x80\x1b[6n"  // the probe, and where it left the cursor
    "\x1b[999;999H\x1b[6n"               // the bottom-right corner: the size
    "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\"     // a 24-bit colour, and what was kept of it
    "\x1b[0m\x1b[c";                     // the device attributes, answered last

bool isParameterOrIntermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x3f; }
bool isFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7e; }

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

std::size_t AnswerReader::sequenceLength(std::size_t at) const {
    const std::string_view rest = std::string_view(pending_).substr(at);
    if (rest.size() < 2) return 0;
    if (rest[1] == '[') {
        std::size_t end = 2;
        while (end < rest.size() && isParameterOrIntermediate(static_cast<unsigned char>(rest[end])))
            ++end;
        if (end == rest.size()) return 0;
        // A byte that is no final one breaks the sequence off and counts afresh.
        return isFinal(static_cast<unsigned char>(rest[end])) ? end + 1 : end;
    }
    if (rest[1] == 'P') {
        const std::size_t terminator = rest.find("\x1b\\", 2);
        return terminator == std::string_view::npos ? 0 : terminator + 2;
    }
    return 1;  // a lone ESC, or ESC with a key: typed
}

void AnswerReader::take(std::string_view sequence) {
    const auto typed = [&] { typed_.append(sequence); };
    if (sequence.size() < 3) return typed();
    if (sequence[1] == 'P') {
        if (const auto kept = keepsDirectColourByAnswer(sequence.substr(2, sequence.size() - 4)))
            answers_.keepsDirectColour = kept;
        return;  // any other device control string is an answer to nobody
    }
    const auto final = static_cast<unsigned char>(sequence.back());
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    if (final == 'c' && !parameters.empty() && parameters[0] == '?') {
        answers_.complete = true;
        return;
    }
    if (final == 'R' && cursorReports_ < 2) {
        const auto parts = splitParameters(parameters);
        if (parts.size() == 2) {
            const auto row = numberOf(parts[0]);
            const auto column = numberOf(parts[1]);
            if (row && column) {
                if (cursorReports_ == 0) {
                    answers_.probeColumns = *column - 1;
                } else {
                    answers_.rows = *row;
                    answers_.columns = *column;
                }
                ++cursorReports_;
                return;
            }
        }
    }
    typed();
}

void AnswerReader::feed(std::string_view bytes) {
    pending_.append(bytes);
    std::size_t at = 0;
    while (at < pending_.size()) {
        if (pending_[at] != kEsc) {
            typed_ += pending_[at++];
            continue;
        }
        const std::size_t length = sequenceLength(at);
        if (length == 0) break;
        take(std::string_view(pending_).substr(at, length));
        at += length;
    }
    pending_.erase(0, at);
}

std::string AnswerReader::takeTyped() {
    std::string typed = std::move(typed_);
    typed += pending_;
    typed_.clear();
    pending_.clear();
    return typed;
}

TerminalAnswers readAnswers(int inputFd, std::chrono::milliseconds limit, std::string& typed) {
    using Clock = std::chrono::steady_clock;
    AnswerReader reader;
    const Clock::time_point deadline = Clock::now() + limit;
    while (!reader.complete()) {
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
        reader.feed(std::string_view(bytes.data(), static_cast<std::size_t>(got)));
    }
    typed = reader.takeTyped();
    return reader.answers();
}

}  // namespace glow
