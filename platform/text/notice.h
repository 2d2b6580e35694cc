#pragma once

// What a host tells the user for a while: a line of words in a window's
// notice box and title, a terminal's status row or title, the page's notice
// box. Every host shows the same words, and shortens them by one rule where
// its line has too little room: the file or folder a notice names loses its
// leading folders first, then its name the middle, so that the cause after
// it stays to be read.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace glow {

// How long a notice stays: a few seconds, as long as the title screen does
// (what the start has to say: a file opened, a board to bring back), or
// until another takes its place (the board in words).
enum class NoticeLasting { briefly, whileTitleShows, untilReplaced };

// A brief notice's time.
inline constexpr std::chrono::seconds kNoticeTime{3};

struct Notice {
    // The words (UTF-8): `before`, then the file or folder named (or
    // nothing), then `after`, often the cause.
    std::string before{};
    std::string path{};
    std::string after{};
    // It says that something could not be done (the page shows it so).
    bool failed = false;
    NoticeLasting lasting = NoticeLasting::briefly;

    std::string text() const { return before + path + after; }

    // The text in at most `room` characters (code points): whole where it
    // fits; else the path from a later folder on ("before .../Pictures/x.png
    // after"), then its name alone; where words follow the path, its name
    // cut in the middle to keep them, or left out ("before ... after") where
    // too little of it would be left; else the text's end cut off ("...").
    std::string fitted(std::size_t room) const;
};

// When the notice a host shows goes: a brief one kNoticeTime after it came,
// the title screen's when the title's key is taken.
class NoticeTimer {
public:
    using Clock = std::chrono::steady_clock;

    // `notice` shows from `now` on, in place of any other.
    void show(const Notice& notice, Clock::time_point now);
    // The title screen has gone: whether the notice shown goes with it.
    bool titleGone() const { return whileTitle_; }
    // When the notice shown goes by time; none while it lasts with the
    // title or until replaced, or when none shows.
    std::optional<Clock::time_point> ends() const { return ends_; }
    bool due(Clock::time_point now) const { return ends_ && now >= *ends_; }
    // No notice shows any more.
    void ended();

private:
    std::optional<Clock::time_point> ends_;
    bool whileTitle_ = false;
};

}  // namespace glow
