#include "platform/hosts/terminal/timed_key_decoder.h"

#include <algorithm>

namespace glow {

void TimedKeyDecoder::feed(std::string_view bytes, Clock::time_point at, DecodedInput& decoded) {
    if (decoder_.droppingEscapeTail() && !bytes.empty()) {
        const bool sequence = bytes.front() == '[' || bytes.front() == 'O';
        const Clock::duration tailWait =
            sequence ? std::max<Clock::duration>(kSequenceTailWait, roundTrip_ + kReactionTime)
                     : roundTrip_ + kReactionTime;
        if (at - escapeTaken_ >= tailWait) decoder_.endEscapeTail();
    }
    decoder_.feed(bytes, decoded);
    lastBytes_ = at;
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
    escapeTaken_ = lastBytes_ + escapeWait();
}

}  // namespace glow
