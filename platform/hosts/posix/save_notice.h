#pragma once

// What became of a press of the save key, and the notice that tells the
// user.

#include <filesystem>
#include <string>

#include "platform/text/notice.h"

namespace glow {

struct SaveResult {
    enum class Outcome { saved, alreadySaved, notSaved };
    Outcome outcome = Outcome::notSaved;
    // saved, alreadySaved: the picture, absolute; notSaved: the folder it
    // was to go into, where there was one.
    std::filesystem::path path;
    std::string reason;  // notSaved: why, in plain words; may be empty with a folder

    // "Saved PATH", "Already saved as PATH", "Picture not saved: cannot
    // create files in FOLDER (REASON)" or, without a folder, "Picture not
    // saved: REASON".
    Notice notice() const;
};

}  // namespace glow
