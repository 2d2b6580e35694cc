#pragma once

// Random keys through the whole program: turns bytes into a key script with
// gaps of 0 to a few seconds and, now and then, steps of the clock, runs the
// program on the scripted host and checks, as it goes, what must hold however
// the keys come:
// - no screen call is rejected;
// - after every editor pass, every board cell holds glyph 32..255 and colour
//   1..15 or 20..245, the cursor lies on the board and is not shown;
// - whenever the program waits for a key, the screen shows what the state
//   says: in the editor every cell is its glyph in its colour on black, with
//   the block over the cursor's cell exactly when the cursor-shown flag is 1;
//   in the output view the board without any block; on the title and farewell
//   screens the block at the parked cell exactly when the flag is 1;
// - in the three blinking waits the block toggles once at every change of the
//   half-second count and at no other time.
// Shared by the libFuzzer target and the regression tests.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/hosts/scripted/scripted_host.h"
#include "platform/screen/screen.h"
#include "platform/script/script.h"

namespace glow::fuzz {

struct KeyScript {
    Script script;
    std::vector<ClockStep> clockSteps;
};

// Reads the bytes as: one byte for the start time of day (half of the values
// lie in the seconds around midnight), then events of a selector byte, for
// some selectors a parameter byte or two, and a gap byte. Commands get most
// of the selector values so that random bytes reach deep states; the other
// one-byte codes 1..255 and the extended keys with any scan code share the
// rest. A selector may also repeat the previous key up to 256 times at once
// or step the clock forwards or backwards by up to ten hours. Missing bytes
// end the script.
KeyScript keyScriptFromBytes(std::span<const std::uint8_t> bytes);

// `count` pseudo-random bytes, the same for the same seed everywhere.
std::vector<std::uint8_t> pseudoRandomBytes(std::uint64_t seed, std::size_t count);

struct KeyRunReport {
    std::optional<std::string> failure;  // the first thing that did not hold
    // For a failed screen check: the screen as it was and as it should be.
    std::optional<ScreenPixels> actualScreen;
    std::optional<ScreenPixels> expectedScreen;

    bool programEnded = false;  // false: the script was used up first
    std::size_t keysTaken = 0;
    std::uint64_t editorPasses = 0;
    std::uint64_t screenChecks = 0;
    std::int64_t elapsedHundredths = 0;
};

KeyRunReport runKeyScript(const KeyScript& keyScript);

}  // namespace glow::fuzz
