#pragma once

// Whether a host must show the screen again: the screen changed since the
// host last presented it, or the host's frame was lost and must be drawn
// in full (the window was resized, exposed or put in full screen, the
// terminal was resized or came back from a suspend). Hosts that draw only
// the part that changed also learn which part that is.

#include <cstdint>

#include "platform/screen/screen.h"

namespace glow {

class FrameTracker {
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

// An area of the 320 x 200 screen, right and bottom exclusive.
struct ChangedArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// The smallest rectangle holding every pixel that differs between the two
// screens; empty when none does.
ChangedArea differingArea(const ScreenPixels& before, const ScreenPixels& after);

// What a host must draw to show the screen.
struct FrameChange {
    // All of the screen when `everything`; empty when nothing is to be drawn.
    ChangedArea area;
    // The host's frame was lost: it draws all of it, bars and overlays too.
    bool everything = false;
};

// A tracker for hosts that draw only what changed (the window, the page),
// with the pixels they last presented to compare the screen with.
class ChangedAreaTracker {
public:
    void forceRepaint() { tracker_.forceRepaint(); }

    // What the host must draw to show `screen` now. From then on the screen
    // counts as presented: the host draws the change before it asks again.
    FrameChange takeChange(const Screen& screen);

private:
    FrameTracker tracker_;
    ScreenPixels presented_{};
};

}  // namespace glow
