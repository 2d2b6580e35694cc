#pragma once

// Text from outside the program as every message, notice and title shows
// it: a file's name, a word of a command line or of a script. A newline, an
// escape sequence or bytes that are no UTF-8 in such a name could split a
// message or reach a terminal, where they would act; shown through these
// they can do neither.

#include <cstddef>
#include <string>
#include <string_view>

namespace glow {

// What the place a text is shown in takes: UTF-8 text, or ASCII alone (a
// terminal that is not UTF-8, where the bytes 80..9F of a UTF-8 character
// would be control characters).
enum class ShownCharacters { utf8, ascii };

// Whether `text` shows as it reads: valid UTF-8 without control characters
// (C0, DEL, C1), and printable ASCII alone where `characters` says so.
bool printsAsItReads(std::string_view text, ShownCharacters characters = ShownCharacters::utf8);

// `word` in single quotes, at most its first `most` bytes followed by "...",
// a byte other than printable ASCII as \xHH and the backslash as \\.
std::string quotedWord(std::string_view word, std::size_t most = 32);

// A name as it is where it prints as it reads, else whole as quotedWord
// writes it.
std::string shownName(std::string_view name, ShownCharacters characters = ShownCharacters::utf8);

// The same in single quotes either way: 'name'.
std::string quotedName(std::string_view name);

}  // namespace glow
