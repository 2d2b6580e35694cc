#pragma once

// The questions the terminal host asks at start, and reading the answers out
// of what the terminal sends back, keys typed meanwhile included.
//
// Asked: how many columns two characters of ambiguous width take (cursor
// position report after printing them), the size (the cursor placed far off
// and reported), whether a 24-bit colour is kept as set (DECRQSS of the
// colours), which kitty keyboard protocol flags are in force (pushed just
// before), whether the cursor showed and lines wrapped before the start
// (DECRQM), whether the pointer is reported in pixels although the start
// asked for cells (DECRQM), the colours it shows for its 16 basic ones (OSC 4), and last
// the primary device attributes, which every terminal answers after the
// others, so that their end is known without waiting.
// Everything is written on the alternate screen, which the first frame
// clears. Answers that come after the start stopped waiting for them count
// all the same, whenever they come (over a slow link).

#include <chrono>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hosts/terminal/terminal_traits.h"
#include "platform/hosts/terminal/timed_key_decoder.h"

namespace glow {

std::string_view startupQueries();
// How many cursor position reports the queries ask for.
constexpr int kStartupCursorReports = 2;

// What a DECRQSS answer about the colours says of 24-bit colour: true when
// it gives back the colour the queries set, false for any other colours,
// nothing when it is no such answer.
std::optional<bool> keepsDirectColourByAnswer(std::string_view deviceControlString);

// What an OSC 4 answer says of a basic colour: its number 0..15 and the
// colour the terminal shows for it ("4;1;rgb:cdcd/0000/0000"); nothing
// when it is no such answer.
std::optional<std::pair<int, Rgb8>> basicColourByAnswer(std::string_view operatingSystemCommand);

// Notes what a reply says in `answers`: the first cursor position report is
// where the probe left the cursor, the second the size.
void takeReply(const TerminalReply& reply, TerminalAnswers& answers);

// Reads the answers to the queries, written by the caller just before, from
// `inputFd` for at most `limit`, less when the last answer comes sooner,
// through `decoder`, which goes on with the answers that come later. The
// keys typed meanwhile are appended to `keys`.
TerminalAnswers readAnswers(int inputFd, std::chrono::milliseconds limit, TimedKeyDecoder& decoder,
                            std::vector<KeyText>& keys);

}  // namespace glow
