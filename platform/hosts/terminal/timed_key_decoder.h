#pragma once

// The key decoder with the time that decides what bytes are: the terminal
// host and the key probe read keys through it alike, so that the probe shows
// what the editor receives.
//
// A terminal sends a key's sequence at once, but a slow link (SSH with
// jitter) may split it: its bytes may come 300 ms apart and still be one
// key. So a lone ESC counts as Escape only after kEscapeWait without more
// bytes. Where it is most likely the start of a sequence it waits longer
// (kEscapeWaitForASequence): while the answers to the start's questions are
// still to come, and where the kitty keyboard protocol is on, which sends
// Escape as a sequence of its own. It still counts as Escape in the end,
// for a terminal that says it has the protocol but sends Escape the old
// way.
//
// A link may split a key by more than that. Once a lone ESC counted as
// Escape, the next key's bytes are the rest of that one, and give nothing,
// where they come too soon for a key the user typed on seeing what Escape
// did: a character within the link's round trip and kReactionTime, the rest
// of a cursor or function key (from '[' or 'O' on) within
// kSequenceTailWait. At worst a key typed that soon has to be typed again.
//
// A paste whose end has not come after kPasteEndWait without input lost it.

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/hosts/terminal/key_decoder.h"

namespace glow {

constexpr std::chrono::milliseconds kEscapeWait{400};
constexpr std::chrono::milliseconds kEscapeWaitForASequence{1000};
constexpr std::chrono::milliseconds kReactionTime{200};
constexpr std::chrono::milliseconds kSequenceTailWait{2000};
constexpr std::chrono::milliseconds kPasteEndWait{1000};

class TimedKeyDecoder {
public:
    using Clock = std::chrono::steady_clock;

    // Decodes bytes read `at` that time.
    void feed(std::string_view bytes, Clock::time_point at, DecodedInput& decoded);

    // When a pause after the last bytes decides something; nothing while
    // no pause would.
    std::optional<Clock::time_point> decisionDue() const;
    // Decides what the pause until `now` decided. Bytes that came while the
    // caller was busy are no pause: it reads them first.
    void decide(Clock::time_point now, DecodedInput& decoded);

    // The kitty keyboard protocol's flags in force, as the terminal said.
    void setKeyboardFlags(int flags) { unambiguousEscape_ = (flags & 1) != 0; }
    // How long the terminal took to answer a question: the link's round trip.
    void setRoundTrip(Clock::duration roundTrip) { roundTrip_ = roundTrip; }
    // The round trip as the first answer to questions asked at `asked`
    // measured it, once one came: from the first of its bytes, since a link
    // that holds back a sequence's tail adds no round trip of its own. A key
    // the user typed first measures nothing; it says how long the user
    // looked.
    std::optional<Clock::duration> measuredRoundTrip() const { return measured_; }

    std::chrono::milliseconds escapeWait() const {
        return unambiguousEscape_ || decoder_.answersExpected() ? kEscapeWaitForASequence : kEscapeWait;
    }

    // Answers to the questions asked at `asked` will come; see KeyDecoder.
    void expectAnswers(int cursorReports, Clock::time_point asked);

private:
    KeyDecoder decoder_;
    Clock::time_point lastBytes_;
    Clock::time_point escapeTaken_;  // when the last lone ESC counted as Escape
    Clock::duration roundTrip_{};
    std::optional<Clock::time_point> asked_;
    std::optional<Clock::time_point> keylessSince_;  // the first bytes since the last key
    std::optional<Clock::duration> measured_;
    bool unambiguousEscape_ = false;
};

}  // namespace glow
