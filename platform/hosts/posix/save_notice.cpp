#include "platform/hosts/posix/save_notice.h"

namespace glow {

Notice SaveResult::notice() const {
    switch (outcome) {
        case Outcome::saved: return {.before = "Saved ", .path = path.string()};
        case Outcome::alreadySaved: return {.before = "Already saved as ", .path = path.string()};
        case Outcome::notSaved: break;
    }
    if (path.empty()) return {.before = "Picture not saved: " + reason, .failed = true};
    return {.before = "Picture not saved: cannot create files in ",
            .path = path.string(),
            .after = reason.empty() ? "" : " (" + reason + ")",
            .failed = true};
}

}  // namespace glow
