/*
 * Encodes a run of screens as a looping GIF in memory, through giflib. A frame's delay is known
 * only when the next different screen comes, so show() holds one screen back as pending and writes
 * it on the arrival of its successor. finish() writes the last one and hands over the bytes; it
 * closes the encoder, so it comes once, after every show().
 */
#include "tools/gif_timelapse.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/screen/frame_tracker.h"

namespace glow {
namespace {

// A GIF stores a frame's delay, in hundredths of a second, in 16 bits.
constexpr std::int64_t kLongestGifDelay = 65535;

// giflib's output callback: UserData is the vector given to EGifOpen, and returning the full count
// reports success.
int appendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

[[noreturn]] void fail(const char* what, int error) {
    // The cause can be null for a code giflib does not know, and appending null to a string is
    // undefined.
    const char* cause = GifErrorString(error);
    throw GifError(std::string("cannot encode the GIF (") + what +
                   "): " + (cause != nullptr ? cause : "unknown"));
}

}  // namespace

struct GifTimelapse::Encoder {
    std::vector<std::uint8_t> bytes;
    GifFileType* gif = nullptr;
    ColorMapObject* colourMap = nullptr;

    // Also runs when the GifTimelapse constructor throws, since encoder_ is complete by then.
    // Closing may still append to bytes, which outlives this body.
    ~Encoder() {
        if (gif != nullptr) {
            int ignored = 0;
            EGifCloseFile(gif, &ignored);
        }
        GifFreeMapObject(colourMap);
    }
};

GifTimelapse::GifTimelapse(const std::array<Rgb6, 256>& palette, double speed)
    : encoder_(std::make_unique<Encoder>()), speed_(speed) {
    int error = 0;
    encoder_->gif = EGifOpen(&encoder_->bytes, appendBytes, &error);
    if (encoder_->gif == nullptr) fail("open", error);
    encoder_->colourMap = GifMakeMapObject(256, nullptr);
    if (encoder_->colourMap == nullptr) throw GifError("cannot encode the GIF: out of memory");
    const std::array<Rgb8, 256> colours = widenPalette(palette);
    for (std::size_t i = 0; i < colours.size(); ++i)
        encoder_->colourMap->Colors[i] = {colours[i].r, colours[i].g, colours[i].b};
    // Has to precede the screen descriptor, which writes the version into the header; the
    // extensions below need GIF89.
    EGifSetGifVersion(encoder_->gif, true);
    GifFileType* gif = encoder_->gif;
    if (EGifPutScreenDesc(gif, kScreenWidth, kScreenHeight, 8, 0, encoder_->colourMap) == GIF_ERROR) {
        fail("screen", gif->Error);
    }
    // Netscape's application extension: loop for ever.
    static constexpr GifByteType kLoopForEver[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 3, kLoopForEver) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR) {
        fail("loop", gif->Error);
    }
}

GifTimelapse::~GifTimelapse() = default;

// Rounds the time itself, not each delay, so rounding errors don't add up over a long run. At
// speed 4, 250 hundredths become 62.5, rounded to 63.
std::int64_t GifTimelapse::gifTime(std::int64_t atHundredths) const {
    return static_cast<std::int64_t>(std::llround(static_cast<double>(atHundredths) / speed_));
}

void GifTimelapse::show(const ScreenPixels& screen, std::int64_t atHundredths) {
    if (hasPending_ && screen == pending_) return;
    if (!hasPending_ && anyWritten_ && screen == shown_) return;
    const std::int64_t at = gifTime(atHundredths);
    if (hasPending_ && at - pendingAt_ < kShortestGifFrame) {
        // Too soon: this screen takes the pending frame's place and time.
        pending_ = screen;
        return;
    }
    // The pending screen was visible until now, so the gap between the two times is its delay.
    if (hasPending_) writeFrame(pending_, at - pendingAt_);
    pending_ = screen;
    pendingAt_ = at;
    hasPending_ = true;
}

// Writes only the rectangle that differs from shown_, or the full screen at first. A delay too
// long for one frame is split: 150000 becomes 65535, 65535 and 18930, the later two carried by one
// unchanged pixel.
void GifTimelapse::writeFrame(const ScreenPixels& screen, std::int64_t delay) {
    GifFileType* gif = encoder_->gif;
    constexpr ChangedArea kOnePixel{0, 0, 1, 1};  // nothing changed: a pixel as it was, to hold the time
    ChangedArea area =
        anyWritten_ ? differingArea(shown_, screen) : ChangedArea{0, 0, kScreenWidth, kScreenHeight};
    if (area.empty()) area = kOnePixel;
    std::int64_t left = delay;
    bool first = true;
    // `first` makes sure that one image is written even when the delay is 0.
    while (first || left > 0) {
        const std::int64_t part = std::min(left, kLongestGifDelay);
        left -= part;
        GraphicsControlBlock control{};
        // Earlier pixels stay in place, which is what lets a frame hold just its changed area.
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = static_cast<int>(part);
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        std::array<GifByteType, 4> extension{};
        EGifGCBToExtension(&control, extension.data());
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension.data()) == GIF_ERROR) {
            fail("frame", gif->Error);
        }
        if (!first) area = kOnePixel;
        const int width = area.right - area.left;
        if (EGifPutImageDesc(gif, area.left, area.top, width, area.bottom - area.top, false, nullptr) ==
            GIF_ERROR) {
            fail("frame", gif->Error);
        }
        for (int y = area.top; y < area.bottom; ++y) {
            // giflib takes the row as writable, but only reads it.
            auto* row = const_cast<GifPixelType*>(&screen[pixelIndex(area.left, y)]);
            if (EGifPutLine(gif, row, width) == GIF_ERROR) fail("pixels", gif->Error);
        }
        ++framesWritten_;
        first = false;
    }
    shown_ = screen;
    anyWritten_ = true;
}

std::vector<std::uint8_t> GifTimelapse::finish() {
    if (hasPending_) {
        writeFrame(pending_, kLastGifFrame);
        hasPending_ = false;
    }
    int error = 0;
    GifFileType* gif = encoder_->gif;
    // EGifCloseFile frees the handle, so it is cleared first to keep ~Encoder from closing it
    // again if fail() throws.
    encoder_->gif = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) fail("close", error);
    return std::move(encoder_->bytes);
}

}  // namespace glow
