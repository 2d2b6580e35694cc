#pragma once

// The replay script: timed key presses, gestures (the pointer, picks, undo
// and redo, a whole board typed in) and screen snapshots, one command a
// line. Times are kept as whole hundredths of a second since the start.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/boards/gesture.h"
#include "platform/keyboard/keys.h"

namespace glow {

// The longest line a script may have, in bytes without its line end (\n or
// \r\n); a longer one is malformed. Leaves room for a snapshot path of
// PATH_MAX.
inline constexpr std::size_t kLongestScriptLine = 8192;

// A key press, or a gesture where `gesture` is set.
struct ScriptedKey {
    std::int64_t atHundredths = 0;
    KeyText text;
    std::shared_ptr<const Gesture> gesture{};
};

struct ScriptedSnapshot {
    std::int64_t atHundredths = 0;
    std::string file;
    std::int64_t line = 0;
};

// A whole script held in memory.
struct Script {
    int startOfDayHundredths = 12 * 60 * 60 * 100;  // 12:00:00.00
    std::vector<ScriptedKey> keys;
    std::vector<ScriptedSnapshot> snapshots;
};

// One timed command of a script: a key press, a gesture or a snapshot.
struct ScriptCommand {
    enum class Kind { key, gesture, snapshot };
    Kind kind = Kind::key;
    std::int64_t atHundredths = 0;
    KeyText key;       // for a key press
    Gesture gesture;   // for a gesture
    std::string file;  // for a snapshot
    std::int64_t line = 0;
};

class ScriptError : public std::runtime_error {
public:
    ScriptError(std::int64_t line, const std::string& what) : std::runtime_error(what), line_(line) {}
    std::int64_t line() const { return line_; }

private:
    std::int64_t line_;
};

// Where the scripted host takes its commands from, in order of time (keys
// before snapshots of the same time is one such order).
class ScriptSource {
public:
    virtual ~ScriptSource() = default;
    // The time of day at time 0.
    virtual int startOfDayHundredths() const = 0;
    // Puts the next command into `command`; false at the end. May throw
    // ScriptError.
    virtual bool next(ScriptCommand& command) = 0;
};

// Fills the buffer with up to `size` bytes of script text and returns how
// many it gave, 0 at the end. Reports a failure to read by throwing.
using ScriptInput = std::function<std::size_t(char* buffer, std::size_t size)>;

// The bytes of `text`, which must outlive the input.
ScriptInput textInput(std::string_view text);

// Reads a script from its text as the commands are asked for, one line at a
// time: it holds at most one line and a fixed buffer, so that a script may
// come from a pipe and be as long as a day's kept keys. Line numbers count
// from 1.
class ScriptReader : public ScriptSource {
public:
    // Reads up to the first command, so that a clock line is known before the
    // run starts. Throws ScriptError for a malformed line on the way.
    explicit ScriptReader(ScriptInput input);

    int startOfDayHundredths() const override { return startOfDay_; }
    // Throws ScriptError naming the first malformed line; the reader is not
    // to be used after that.
    bool next(ScriptCommand& command) override;

private:
    // The next line, without its line end; false after the
    // last one.
    bool nextLine(std::string_view& line);
    // False for a line without a timed command.
    bool parseLine(std::string_view line, ScriptCommand& command);

    ScriptInput input_;
    std::vector<char> buffer_;
    std::size_t lineStart_ = 0;  // the unread bytes are buffer_[lineStart_, bufferEnd_)
    std::size_t bufferEnd_ = 0;
    bool inputEnded_ = false;
    std::int64_t lineNumber_ = 0;

    int startOfDay_ = 12 * 60 * 60 * 100;
    bool anyCommand_ = false;
    std::int64_t lastTime_ = 0;
    ScriptCommand first_;  // read by the constructor, not yet asked for when firstWaiting_
    bool firstWaiting_ = false;
};

// Every command of the text, for tests and fuzzers. Throws ScriptError
// naming the first malformed line.
Script parseScript(std::string_view text);

// The key text of a script token such as "R", "Enter", "Alt+F4"; throws
// std::invalid_argument for an unknown one. `byte N` and `ext N` are two
// words and handled by the reader.
KeyText keyTextOfToken(std::string_view token);

// The script token of a key text, which keyTextOfToken (or the reader, for
// `byte N` and `ext N`) turns back into it: "R", "Enter", "Alt+F4", "Ctrl+A",
// "byte 200", "ext 0x94"; empty for the empty text.
std::string tokenOfKeyText(std::string_view key);

// "1.05" for 105 hundredths.
std::string formatHundredths(std::int64_t hundredths);

}  // namespace glow
