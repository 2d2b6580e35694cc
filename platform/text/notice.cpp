#include "platform/text/notice.h"

#include <string_view>

#include "platform/text/utf8.h"

namespace glow {
namespace {

// ASCII, as code page 437, which draws the window's and page's glyphs, has
// no ellipsis.
constexpr std::string_view kEllipsis = "...";
// A name cut in the middle keeps at least this much of it, or is not cut
// so at all: fewer characters say nothing of which file it was.
constexpr std::size_t kShortestCutName = 12;

std::string cutEnd(std::string_view text, std::size_t room) {
    if (characterCount(text) <= room) return std::string(text);
    if (room <= kEllipsis.size()) return std::string(firstCharacters(text, room));
    return std::string(firstCharacters(text, room - kEllipsis.size())) + std::string(kEllipsis);
}

// `name` in `room` characters, its start and end kept.
std::string cutMiddle(std::string_view name, std::size_t room) {
    const std::size_t kept = room - kEllipsis.size();
    const std::size_t tail = kept / 2;
    return std::string(firstCharacters(name, kept - tail)) + std::string(kEllipsis) +
           std::string(lastCharacters(name, tail));
}

}  // namespace

std::string Notice::fitted(std::size_t room) const {
    const auto fits = [room](const std::string& text) { return characterCount(text) <= room; };
    if (std::string whole = text(); fits(whole)) return whole;
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string shortened = before;
        shortened.append(kEllipsis).append(path, slash).append(after);
        if (fits(shortened)) return shortened;
    }
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    std::string named = before;
    named.append(name).append(after);
    if (fits(named)) return named;
    const std::size_t fixed = characterCount(before) + characterCount(after);
    if (!after.empty() && !name.empty()) {
        if (room >= fixed + kShortestCutName && characterCount(name) > kShortestCutName)
            return before + cutMiddle(name, room - fixed) + after;
        // No room for a name worth reading: the words after it stay whole.
        if (room >= fixed + kEllipsis.size()) return before + std::string(kEllipsis) + after;
    }
    return cutEnd(named, room);
}

void NoticeTimer::show(const Notice& notice, Clock::time_point now) {
    whileTitle_ = notice.lasting == NoticeLasting::whileTitleShows;
    if (notice.lasting == NoticeLasting::briefly) {
        ends_ = now + kNoticeTime;
    } else {
        ends_.reset();
    }
}

void NoticeTimer::ended() {
    ends_.reset();
    whileTitle_ = false;
}

}  // namespace glow
