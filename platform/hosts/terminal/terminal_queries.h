#pragma once

// The questions the terminal host asks at start, and reading the answers out
// of what the terminal sends back, keys typed meanwhile included.
//
// Asked: how many columns two characters of ambiguous width take (cursor
// position report after printing them), the size (the cursor placed far off
// and reported), whether a 24-bit colour is kept as set (DECRQSS of the
// colours), and last the primary device attributes, which every terminal
// answers after the others, so that their end is known without waiting.
// Everything is written on the alternate screen, which the first frame
// clears.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hosts/terminal/terminal_traits.h"

namespace glow {

std::string_view startupQueries();

// What a DECRQSS answer about the colours says of 24-bit colour: true when
// it gives back the colour the queries set, false for any other colours,
// nothing when it is no such answer.
std::optional<bool> keepsDirectColourByAnswer(std::string_view deviceControlString);

class AnswerReader {
public:
    // Takes the bytes as they come, split anywhere.
    void feed(std::string_view bytes);

    // Whether the last answer came: then all others came before it.
    bool complete() const { return answers_.complete; }
    const TerminalAnswers& answers() const { return answers_; }

    // What was no answer, in the order sent: keys typed meanwhile, and the
    // start of an answer still unfinished.
    std::string takeTyped();

private:
    // How many bytes at `at` form one answer or key sequence; 0 when they
    // are cut short.
    std::size_t sequenceLength(std::size_t at) const;
    void take(std::string_view sequence);

    std::string pending_;
    std::string typed_;
    TerminalAnswers answers_;
    int cursorReports_ = 0;
};

// Reads the answers to the queries, written by the caller, from `inputFd`
// for at most `limit`, less when the last answer comes sooner. What was
// typed meanwhile lands in `typed`.
TerminalAnswers readAnswers(int inputFd, std::chrono::milliseconds limit, std::string& typed);

}  // namespace glow
