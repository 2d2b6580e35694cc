#pragma once

// The replay script: timed key presses and screen snapshots, one command a
// line. Times are kept as whole hundredths of a second since the start.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace glow {

struct ScriptedKey {
    std::int64_t atHundredths = 0;
    KeyText text;
};

struct ScriptedSnapshot {
    std::int64_t atHundredths = 0;
    std::string file;
    int line = 0;
};

struct Script {
    int startOfDayHundredths = 12 * 60 * 60 * 100;  // 12:00:00.00
    std::vector<ScriptedKey> keys;
    std::vector<ScriptedSnapshot> snapshots;
};

class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// Throws ScriptError naming the first malformed line.
Script parseScript(std::string_view text);

// The key text of a script token such as "R", "Enter", "Alt+F4"; throws
// std::invalid_argument for an unknown one. `byte N` and `ext N` are two
// words and handled by parseScript.
KeyText keyTextOfToken(std::string_view token);

// "1.05" for 105 hundredths.
std::string formatHundredths(std::int64_t hundredths);

}  // namespace glow
