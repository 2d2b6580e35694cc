// Long runs of random keys through the whole program: eight fixed seeds of
// 125,000 keys each. Escape is left out until the end, so that every run
// stays in the editor for all its keys and builds up a board; one Escape and
// a farewell key close it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/fuzz/fuzz_report.h"
#include "tests/fuzz/key_script_driver.h"

namespace glow::fuzz {
namespace {

constexpr std::size_t kKeysPerSeed = 125'000;

KeyScript longScript(std::uint64_t seed) {
    // Random bytes give about one key in two bytes; three a key leave room.
    KeyScript keyScript = keyScriptFromBytes(pseudoRandomBytes(seed, 3 * kKeysPerSeed));
    auto& keys = keyScript.script.keys;
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [](const ScriptedKey& key) { return key.text == characterKey(27); }),
               keys.end());
    EXPECT_GE(keys.size(), kKeysPerSeed);
    keys.resize(std::min(keys.size(), kKeysPerSeed - 2));
    const std::int64_t end = keys.back().atHundredths + 100;
    keys.push_back({end, characterKey(27)});
    keys.push_back({end + 100, characterKey(13)});
    return keyScript;
}

class LongRun : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(LongRun, EveryKeyKeepsBoardScreenAndBlinkInStep) {
    const KeyRunReport report = runKeyScript(longScript(GetParam()));
    EXPECT_TRUE(ranClean(report, "seed-" + std::to_string(GetParam())));
    EXPECT_TRUE(report.programEnded);
    EXPECT_EQ(report.keysTaken, kKeysPerSeed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongRun, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8));

}  // namespace
}  // namespace glow::fuzz
