#pragma once

// A run as an animated GIF, encoded with giflib: the VGA palette as the
// colour table, each change of the screen a frame that holds the changed
// rectangle alone, shown for the time until the next change (GIF counts in
// hundredths of a second, as the script does), looping for ever.
//
// Browsers show a frame of 0 or 1 hundredths for 10, so a frame is kept for
// 2 at least: a change that comes sooner is folded into the next frame. The
// last frame stays 2 seconds before the loop starts again.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/screen/reference_data.h"
#include "platform/screen/screen.h"

namespace glow {

class GifError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kShortestGifFrame = 2;  // hundredths
inline constexpr int kLastGifFrame = 200;

class GifTimelapse {
public:
    // `speed`: how many times as fast as the run the GIF plays.
    explicit GifTimelapse(const std::array<Rgb6, 256>& palette, double speed = 1);
    ~GifTimelapse();
    GifTimelapse(const GifTimelapse&) = delete;
    GifTimelapse& operator=(const GifTimelapse&) = delete;

    // The screen at `atHundredths` of the run; a screen like the last one
    // given adds nothing.
    void show(const ScreenPixels& screen, std::int64_t atHundredths);
    // The whole GIF file; the timelapse takes no more screens. Throws GifError.
    std::vector<std::uint8_t> finish();

    std::size_t framesWritten() const { return framesWritten_; }

private:
    struct Encoder;
    void writeFrame(const ScreenPixels& screen, std::int64_t delay);
    std::int64_t gifTime(std::int64_t atHundredths) const;

    std::unique_ptr<Encoder> encoder_;
    double speed_;
    ScreenPixels shown_{};  // what a viewer shows after the frames written
    bool anyWritten_ = false;
    ScreenPixels pending_{};
    bool hasPending_ = false;
    std::int64_t pendingAt_ = 0;  // in the GIF's time
    std::size_t framesWritten_ = 0;
};

}  // namespace glow
