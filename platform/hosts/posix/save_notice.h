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
    // saved, alreadySaved: the picture, absolute; notSaved: the folder it
    // was to go into, where there was one.
    std::filesystem::path path;
    std::string reason;  // notSaved: why, in plain words; may be empty with a folder

    // "Saved PATH", "Already saved as PATH", "Picture not saved: cannot
    // create files in FOLDER (REASON)" or, without a folder, "Picture not
    // saved: REASON", in at most `room` characters (UTF-8 code points): a
    // long path loses its leading folders first ("Saved .../Pictures/...").
    std::string text(std::size_t room = std::string::npos) const;
};

// How long a notice for the user stays.
constexpr std::chrono::seconds kNoticeTime{3};

}  // namespace glow
