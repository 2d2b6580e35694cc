#pragma once

// A program started with standard input, output or error closed would hand
// those numbers to the next files it opens: a script read on descriptor 1 is
// then what "standard output" writes into, and an X connection on 2 takes
// error messages for requests. Every program opens the missing ones first.

namespace glow {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (input
// for 0, output for 1 and 2). Throws std::system_error when /dev/null cannot
// be opened.
void openMissingStandardStreams();

}  // namespace glow
