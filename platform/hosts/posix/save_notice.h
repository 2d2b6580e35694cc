#pragma once

// What became of a press of the save key, as the user reads it, fitted to
// the room a window's title bar or a terminal's row gives it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace glow {

// What became of a press of the save key, for the user.
struct SaveNotice {
    enum class Outcome { saved, alreadySaved, notSaved };
    Outcome outcome = Outcome::notSaved;
    std::filesystem::path path;  // saved, alreadySaved: the picture, absolute
    std::string reason;          // notSaved: why, in plain words

    // "Saved PATH", "Already saved as PATH" or "Picture not saved: REASON",
    // in at most `room` characters (UTF-8 code points): a long path loses
    // its leading folders first ("Saved .../Pictures/glowmarquint-...").
    std::string text(std::size_t room = std::string::npos) const;
};

// How long a notice for the user stays.
constexpr std::chrono::seconds kNoticeTime{3};

}  // namespace glow
