#pragma once

// The board in words for a screen reader or a braille display: each line
// written to a descriptor (standard output) that is a pipe or a file, such
// as a pipe into `spd-say -e`, which speaks every line through Speech
// Dispatcher as it comes. The window itself gives assistive technology
// nothing to read (SDL makes no accessible objects), so a line on a pipe is
// what reaches one.
//
// A line never holds up the window: where the reader is behind it is
// dropped (the next one says the cell as it is then), and where the reader
// has gone (a closed pipe) nothing more is written and the run goes on.

#include <string>

namespace glow {

class WordsOutput {
public:
    // Writes to `descriptor` where it is a pipe or a file.
    explicit WordsOutput(int descriptor);

    bool writes() const { return writes_; }
    // Writes `line` and a newline.
    void say(const std::string& line);

private:
    int descriptor_;
    bool writes_;
};

}  // namespace glow
