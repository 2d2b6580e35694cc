// How fast the program runs on the scripted host: simulated seconds of an
// idle editor per wall second, and keys per wall second through whole editor
// passes, each the median of a few runs with the slowest and fastest. Prints
// NAME<TAB>VALUE<TAB>UNIT lines.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/scripted_run.h"
#include "platform/keyboard/keys.h"
#include "tests/bench/figures.h"

namespace {

using namespace glow;

constexpr int kRuns = 5;

// `amount` per wall second of one whole run of the script, over several runs.
std::vector<double> ratesOf(const Script& script, double amount) {
    std::vector<double> rates;
    for (int i = 0; i < kRuns; ++i) {
        ScriptedRun run(script);
        const auto start = std::chrono::steady_clock::now();
        run.run();
        rates.push_back(amount /
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return rates;
}

// The title key, the given keys at one moment (so no time passes between
// them), then Escape and the farewell key.
Script passesOf(const std::vector<KeyText>& cycle, std::size_t count) {
    Script script;
    script.keys.push_back({10, characterKey(13)});
    for (std::size_t i = 0; i < count; ++i)
        script.keys.push_back({20, cycle[i % cycle.size()]});
    script.keys.push_back({30, characterKey(27)});
    script.keys.push_back({40, characterKey(13)});
    return script;
}

void print(const char* name, const std::vector<double>& rates, const char* unit) {
    bench::Figure figure(name, unit, 0);
    for (const double rate : rates)
        figure.add(rate);
    std::printf("%s\n", figure.line().c_str());
}

}  // namespace

int main() {
    constexpr std::int64_t kIdleHundredths = 24LL * 60 * 60 * 100;
    Script idle;
    idle.keys = {{10, characterKey(13)},
                 {10 + kIdleHundredths, characterKey(27)},
                 {20 + kIdleHundredths, characterKey(13)}};
    print("replay: idle editor, simulated seconds per wall second", ratesOf(idle, 86400.0), "s/s");

    const std::vector<KeyText> cellCommands = {
        "R", extendedKey(scan::kRight), "+", extendedKey(scan::kDown), "A",
        "L", extendedKey(scan::kLeft),  "-", extendedKey(scan::kUp),   "B"};
    constexpr std::size_t kCellKeys = 2'000'000;
    print("replay: keys through editor passes (arrows, L R - + A B)",
          ratesOf(passesOf(cellCommands, kCellKeys), static_cast<double>(kCellKeys)), "keys/s");

    // Clear-all and the output view (Space and the key that ends it) draw all 920 cells.
    const std::vector<KeyText> boardCommands = {"X", " ", "Q"};
    constexpr std::size_t kBoardKeys = 10'000;
    print("replay: keys through whole-board passes (X, Space)",
          ratesOf(passesOf(boardCommands, kBoardKeys), static_cast<double>(kBoardKeys)), "keys/s");
    return 0;
}
