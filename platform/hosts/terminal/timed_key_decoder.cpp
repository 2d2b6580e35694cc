/*
 * Adds time to KeyDecoder's reading of bytes. The caller feeds bytes as they come, may sleep until
 * decisionDue(), then calls decide(), which settles a lone ESC or a lost paste end. Each feed()
 * moves lastBytes_, so new input restarts the pause.
 */
#include "platform/hosts/terminal/timed_key_decoder.h"

#include <algorithm>

namespace glow {

void TimedKeyDecoder::feed(std::string_view bytes, Clock::time_point at, DecodedInput& decoded) {
    if (decoder_.droppingEscapeTail() && !bytes.empty()) {
        const bool sequence = bytes.front() == '[' || bytes.front() == 'O';
        const Clock::duration tailWait =
            sequence ? std::max<Clock::duration>(kSequenceTailWait, roundTrip_ + kReactionTime)
                     : roundTrip_ + kReactionTime;
        // With a round trip of 300 ms a letter is a key again 500 ms after the Escape, a '[' only
        // after 2000 ms.
        if (at - escapeTaken_ >= tailWait) decoder_.endEscapeTail();
    }
    const std::size_t repliesBefore = decoded.replies.size();
    const std::size_t keysBefore = decoded.keys.size();
    if (asked_ && !measured_ && !keylessSince_) keylessSince_ = at;
    decoder_.feed(bytes, decoded);
    lastBytes_ = at;
    if (!asked_ || measured_) return;
    if (decoded.replies.size() > repliesBefore) {
        // Asked at 0, a reply that starts at 80 ms and ends at 300 ms measures 80 ms.
        measured_ = *keylessSince_ - *asked_;
        roundTrip_ = *measured_;
    } else if (decoded.keys.size() > keysBefore) {
        keylessSince_.reset();
    }
}

void TimedKeyDecoder::expectAnswers(int cursorReports, Clock::time_point asked) {
    decoder_.expectAnswers(cursorReports);
    asked_ = asked;
    keylessSince_.reset();
    measured_.reset();
}

std::optional<TimedKeyDecoder::Clock::time_point> TimedKeyDecoder::decisionDue() const {
    if (decoder_.waiting()) return lastBytes_ + escapeWait();
    if (decoder_.pasting()) return lastBytes_ + kPasteEndWait;
    return std::nullopt;
}

void TimedKeyDecoder::decide(Clock::time_point now, DecodedInput& decoded) {
    if (decoder_.pasting() && now - lastBytes_ >= kPasteEndWait) decoder_.endPaste();
    if (!decoder_.waiting() || now - lastBytes_ < escapeWait()) return;
    const bool escape = decoder_.escapeAlone();
    decoder_.expire(decoded);
    if (!escape) return;
    decoder_.dropEscapeTail();
    // The moment the wait ran out, not `now`: a late call does not stretch the time in which a
    // tail is dropped.
    escapeTaken_ = lastBytes_ + escapeWait();
}

}  // namespace glow
