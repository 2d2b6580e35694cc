/*
 * Builds the notice for a save's outcome, with the path in a field of its own apart from the words
 * around it.
 */
#include "platform/hosts/posix/save_notice.h"

#include "platform/text/shown_text.h"

namespace glow {

Notice SaveResult::notice() const {
    const std::string shown = shownName(path.string());
    switch (outcome) {
        case Outcome::saved: return {.before = "Saved ", .path = shown};
        case Outcome::alreadySaved: return {.before = "Already saved as ", .path = shown};
        case Outcome::notSaved: break;
    }
    // With no folder to name, the reason is the whole message.
    if (path.empty()) return {.before = "Picture not saved: " + reason, .failed = true};
    return {.before = "Picture not saved: cannot create files in ",
            .path = shown,
            .after = reason.empty() ? "" : " (" + reason + ")",
            .failed = true};
}

}  // namespace glow
