/*
 * Narrows what a host must redraw to the rectangle of pixels that really changed. The cheap
 * revision test comes first, and pixels are compared just when it calls for a present. A revision
 * can grow while the pixels end up equal, so the resulting area may still be empty.
 */
#include "platform/screen/frame_tracker.h"

#include <cstring>

namespace glow {

ChangedArea differingArea(const ScreenPixels& before, const ScreenPixels& after) {
    auto rowDiffers = [&](int y) {
        const auto start = static_cast<std::size_t>(y) * kScreenWidth;
        return std::memcmp(&before[start], &after[start], kScreenWidth) != 0;
    };
    int top = 0;
    while (top < kScreenHeight && !rowDiffers(top))
        ++top;
    if (top == kScreenHeight) return {};
    int bottom = kScreenHeight;
    // Row `top` is known to differ, so this loop stops there at the latest.
    while (!rowDiffers(bottom - 1))
        --bottom;
    int left = kScreenWidth;
    int right = 0;
    for (int y = top; y < bottom; ++y) {
        const auto start = static_cast<std::size_t>(y) * kScreenWidth;
        // Searching just outside the bounds found so far lets later rows widen the rectangle but
        // never shrink it.
        for (int x = 0; x < left; ++x) {
            if (before[start + static_cast<std::size_t>(x)] != after[start + static_cast<std::size_t>(x)]) {
                left = x;
                break;
            }
        }
        for (int x = kScreenWidth - 1; x >= right; --x) {
            if (before[start + static_cast<std::size_t>(x)] != after[start + static_cast<std::size_t>(x)]) {
                right = x + 1;
                break;
            }
        }
    }
    return {left, top, right, bottom};
}

FrameChange ChangedAreaTracker::takeChange(const Screen& screen) {
    if (!tracker_.mustPresent(screen)) return {};
    FrameChange change;
    change.everything = tracker_.repaintForced();
    change.area = change.everything ? ChangedArea{0, 0, kScreenWidth, kScreenHeight}
                                    : differingArea(presented_, screen.pixels());
    // The old pixels must be compared before they are overwritten here.
    presented_ = screen.pixels();
    tracker_.presented(screen);
    return change;
}

}  // namespace glow
