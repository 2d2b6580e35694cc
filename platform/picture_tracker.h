#pragma once

// Whether a host must show the screen again: the screen changed since the
// host last presented it, or the host's picture was lost and must be drawn
// in full (the window was resized, exposed or put in full screen, the
// terminal was resized or came back from a suspend).

#include <cstdint>

#include "platform/screen.h"

namespace glow {

class PictureTracker {
public:
    // What the host shows is no longer known to be the screen: the next
    // present draws everything. A new tracker starts so, as nothing is shown.
    void forceRepaint() { repaintForced_ = true; }

    // Whether the host must present `screen` now.
    bool mustPresent(const Screen& screen) const {
        return repaintForced_ || screen.revision() != presentedRevision_;
    }
    // Whether that present must draw everything, not only what changed.
    bool repaintForced() const { return repaintForced_; }

    // The host has shown `screen` as it stands now.
    void presented(const Screen& screen) {
        presentedRevision_ = screen.revision();
        repaintForced_ = false;
    }

private:
    std::uint64_t presentedRevision_ = 0;
    bool repaintForced_ = true;
};

}  // namespace glow
