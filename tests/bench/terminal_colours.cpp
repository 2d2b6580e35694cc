// How well the terminal host's 256-, 16- and 8-colour fallbacks show the
// board's 241 colours (1..15 and 20..245): how many distinct colours they get, how
// many tinted ones become grey, the largest and mean perceptual error
// (CIEDE2000) and how many steps of + and - change nothing on the screen.
// The plain nearest colour by RGB distance is shown beside it, and the basic
// colours chosen for the VGA's colours where xterm shows its own (as the
// editor chose before it took the terminal's colours into account). Prints
// NAME<TAB>VALUE<TAB>UNIT lines.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/hosts/terminal/colour_choice.h"
#include "platform/screen/reference_data.h"

namespace {

using namespace glow;

std::vector<int> boardColours() {
    std::vector<int> colours;
    for (int colour = 1; colour <= 245; ++colour) {
        if (colour < 16 || colour >= 20) colours.push_back(colour);
    }
    return colours;
}

Rgb8 exactColour(int number) { return widenColour(kDefaultPalette[static_cast<std::size_t>(number)]); }

bool isGrey(Rgb8 colour) { return colour.r == colour.g && colour.g == colour.b; }

std::uint8_t nearestByRgbDistance(Rgb8 colour) {
    int best = 16;
    int bestDistance = 1 << 30;
    for (int number = 16; number < 256; ++number) {
        const Rgb8 candidate = xtermColour(number);
        const int dr = candidate.r - colour.r;
        const int dg = candidate.g - colour.g;
        const int db = candidate.b - colour.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = number;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// `nearest` picks a terminal colour, `colourOf` gives its RGB as the
// terminal shows it, `colours` says how many there are.
void report(const char* mapping, const std::function<std::uint8_t(Rgb8)>& nearest,
            const std::function<Rgb8(int)>& colourOf, int colours) {
    const std::vector<int> board = boardColours();
    std::vector<int> shown;
    std::set<int> distinct;
    int tintedToGrey = 0;
    double largestError = 0;
    double errorSum = 0;
    for (int colour : board) {
        const Rgb8 exact = exactColour(colour);
        const int xterm = nearest(exact);
        shown.push_back(xterm);
        distinct.insert(xterm);
        if (!isGrey(exact) && isGrey(colourOf(xterm))) ++tintedToGrey;
        const double error = ciede2000(labOf(exact), labOf(colourOf(xterm)));
        largestError = std::max(largestError, error);
        errorSum += error;
    }
    int unchangedSteps = 0;
    for (std::size_t at = 1; at < shown.size(); ++at) {
        if (shown[at] == shown[at - 1]) ++unchangedSteps;
    }
    const auto row = [mapping](const char* figure, double value, const char* unit, int decimals) {
        std::printf("%s: %s\t%.*f\t%s\n", mapping, figure, decimals, value, unit);
    };
    row(colours == 256 ? "xterm colours for the 241 board colours"
                       : "basic colours for the 241 board colours",
        static_cast<double>(distinct.size()), "colours", 0);
    row("tinted board colours shown grey", tintedToGrey, "colours", 0);
    row("largest error", largestError, "CIEDE2000", 2);
    row("mean error", errorSum / static_cast<double>(board.size()), "CIEDE2000", 2);
    row("+/- steps that change nothing, of 240", unchangedSteps, "steps", 0);
}

}  // namespace

int main() {
    report("terminal 256 colours", nearestXtermColour, xtermColour, 256);
    report("terminal 256 colours by RGB distance", nearestByRgbDistance, xtermColour, 256);
    for (const int count : {16, 8}) {
        const auto basicIn = [](const BasicColours& shown) {
            return [&shown](int number) { return shown[static_cast<std::size_t>(number)]; };
        };
        const auto chosenFor = [count](const BasicColours& assumed) {
            return [count, &assumed](Rgb8 colour) { return nearestBasicColour(colour, assumed, count); };
        };
        const std::string name = "terminal " + std::to_string(count) + " colours";
        report((name + " in xterm").c_str(), chosenFor(kXtermBasicColours), basicIn(kXtermBasicColours),
               count);
        report((name + " in xterm, chosen for the VGA's colours").c_str(), chosenFor(kVgaBasicColours),
               basicIn(kXtermBasicColours), count);
        report((name + " on the Linux console").c_str(), chosenFor(kVgaBasicColours),
               basicIn(kVgaBasicColours), count);
    }
    return 0;
}
