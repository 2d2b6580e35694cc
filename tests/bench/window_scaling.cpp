// How sharp the window's frame is: the share of lit frame pixels that
// blend two screen colours, for a screen frame (an indexed PNG of the
// screen, as the replay tool writes) shown in windows of several sizes.
// Prints NAME<TAB>VALUE<TAB>UNIT lines.
//
//   glow-bench-window-scaling LABEL SCREEN.png [WIDTHxHEIGHT...]

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/hosts/posix/indexed_png.h"
#include "platform/screen/frame_scaling.h"

namespace {

using namespace glow;

// The percentage is of lit pixels only, from 0 to 100; the factor is taken for the frame's size,
// not the window's.
struct Share {
    double blendedPercent = 0;
    int factor = 0;
};

Share blendedShare(const ScreenPixels& screen, const ColourTable& colours, int windowWidth,
                   int windowHeight) {
    // Only the frame's size is used: it is drawn at 0, 0 into a buffer of just that size, so
    // window area outside the frame never enters the count.
    const PixelRect frame = frameRect(windowWidth, windowHeight);
    FrameScaler scaler;
    scaler.resize(frame.width, frame.height);
    std::vector<Colour32> pixels(static_cast<std::size_t>(frame.width) *
                                 static_cast<std::size_t>(frame.height));
    scaler.draw(screen, colours, {0, 0, frame.width, frame.height}, pixels.data(), frame.width);

    // Holds the colours the screen really uses, not the whole palette, so a blend that happens to
    // match an unused palette entry still counts as blended.
    std::set<Colour32> screenColours;
    for (ColourNumber colour : screen)
        screenColours.insert(colours[colour]);
    long lit = 0;
    long blended = 0;
    for (Colour32 pixel : pixels) {
        // Black is left out of both counts, but a blend of black with another colour is nonzero
        // and counts.
        if (pixel == 0) continue;
        ++lit;
        blended += screenColours.count(pixel) == 0;
    }
    // An all-black frame gives 0 rather than a division by zero; 30 blended of 200 lit gives 15.0.
    return {lit == 0 ? 0 : 100.0 * static_cast<double>(blended) / static_cast<double>(lit),
            prescaleFactor(frame.width, frame.height)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: glow-bench-window-scaling LABEL SCREEN.png [WIDTHxHEIGHT...]\n");
        return 2;
    }
    const std::string label = argv[1];
    IndexedImage image;
    try {
        image = readIndexedPng(argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glow-bench-window-scaling: %s\n", error.what());
        return 1;
    }
    // The copy into the fixed-size screen and the palette loop below rely on these sizes.
    if (image.width != kScreenWidth || image.height != kScreenHeight || image.palette.size() != 256) {
        std::fprintf(stderr, "glow-bench-window-scaling: %s is not a 320 x 200 screen frame\n", argv[2]);
        return 1;
    }
    ScreenPixels screen{};
    std::copy(image.pixels.begin(), image.pixels.end(), screen.begin());
    ColourTable colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto& entry = image.palette[i];
        // Entry {255, 128, 0} becomes 0xFF8000. The top byte stays zero, so a black entry is 0,
        // the value blendedShare skips.
        colours[i] = (Colour32{entry[0]} << 16) | (Colour32{entry[1]} << 8) | Colour32{entry[2]};
    }
    // With only the two required arguments this range is empty and the default sizes apply.
    std::vector<std::string> sizes(argv + 3, argv + argc);
    if (sizes.empty()) sizes = {"400x300", "500x1000", "1280x960"};
    for (const std::string& size : sizes) {
        int width = 0;
        int height = 0;
        // A bad size ends the run, though rows for the sizes before it are already printed.
        if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
            std::fprintf(stderr, "glow-bench-window-scaling: not a size: %s\n", size.c_str());
            return 2;
        }
        const Share share = blendedShare(screen, colours, width, height);
        std::printf("window scaling: blended lit pixels, %s, %d x %d window (factor %d)\t%.1f\t%%\n",
                    label.c_str(), width, height, share.factor, share.blendedPercent);
    }
    return 0;
}
