#pragma once

// The screen, keyboard and clock services under the names the program
// calls them by: the screen model and one host behind a single face.

#include <string_view>

#include "platform/host.h"
#include "platform/keyboard/keys.h"
#include "platform/screen/screen.h"

namespace glow {

class Platform {
public:
    explicit Platform(Host& host) : host_(host) {}

    void enterGraphicsMode() {
        screen_.enterGraphicsMode();
        host_.openDisplay(screen_);
    }
    void clearScreen() { screen_.clearScreen(); }
    void setTextColour(int colour) { screen_.setTextColour(colour); }
    void setTextPosition(int row, int column) { screen_.setTextPosition(row, column); }
    void setTextRow(int row) { screen_.setTextRow(row); }
    void printLine(std::string_view text) { screen_.printLine(text); }
    int pixelAt(int x, int y) const { return screen_.pixelAt(x, y); }
    void captureBlock(int x1, int y1, int x2, int y2, PixelBlock& into) const {
        screen_.captureBlock(x1, y1, x2, y2, into);
    }
    void xorBlock(int x, int y, const PixelBlock& block) { screen_.xorBlock(x, y, block); }

    // The host's next key; an extended key the PC keyboard does not report
    // (Alt+Escape, Ctrl+Up, the keypad's 5...) is taken without a text.
    KeyText pollKey() {
        KeyText key = host_.pollKey();
        return isReportedKey(key) ? key : KeyText();
    }
    float clockSeconds() { return host_.clockSeconds(); }

    const Screen& screen() const { return screen_; }
    Host& host() { return host_; }

private:
    Host& host_;
    Screen screen_;
};

}  // namespace glow
