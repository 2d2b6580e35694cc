#pragma once

// The one rule for a file the user opens, on the desktop and in the page: a
// PNG picture's board chunk gives its board exactly; a picture of the screen
// without one is read from its pixels; a file of another known kind (a
// JPEG, a PDF) is named as what it is; anything else is read as ANSI art or
// terminal text. The host reads the file's bytes and, where a picture's
// pixels are wanted, decodes them (libpng on the desktop, the browser in the
// page); everything else is decided here, so that the same file gives the
// same board and the same words everywhere.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/boards/board_format.h"
#include "platform/boards/png_chunks.h"

namespace glow {

// The largest file taken for a board. ANSI art of a board is a few
// kilobytes and a picture of the screen some tens; art made for 80 columns
// and hundreds of rows stays well below. The page's memory is small.
inline constexpr std::size_t kLargestBoardFile = 1024 * 1024;

// A file of a kind the editor does not open: its message names the kind
// ("a JPEG picture; the editor opens its own PNG pictures and ANSI art").
class OtherFileKindError : public BoardFormatError {
public:
    using BoardFormatError::BoardFormatError;
};

// A PNG without the board chunk: its pixels are the host's to decode.
using FileContent = std::variant<BoardReading, PixelsToDecode>;

// The file's bytes, or of a file larger than kLargestBoardFile its first
// kLargestBoardFile + 1, so that what it is can still be said. Throws
// BoardFormatError, OtherFileKindError for a known kind of file.
FileContent readBoardFileBytes(std::span<const std::uint8_t> bytes);

// `rgba`: the decoded pixels of `picture.png`, row by row, four bytes a
// pixel. Throws BoardFormatError.
BoardReading boardOfDecodedPixels(const PixelsToDecode& picture, std::span<const std::uint8_t> rgba,
                                  int width, int height);

// What follows "Opened NAME" in the notice of a board opened from a file:
// the reading's note, and whether it waits for the title screen's key
// (": 80 x 50 art: the left 40 x 23 shown; it comes after the title
// screen").
std::string openedNoticeEnd(std::string_view note, bool afterTitle);

// What the page tells the user where `name` gives no board: "photo.jpg is a
// JPEG picture; ..." for a file of another kind, else "NAME cannot be
// opened: CAUSE", the name escaped where it could act on a terminal
// (platform/text/shown_text.h). The desktop says the same on standard error, as
// "cannot open NAME: CAUSE" in the second case (board_file.h).
std::string refusalOfFile(std::string_view name, const BoardFormatError& error);
std::string otherKindSentence(std::string_view name, const OtherFileKindError& error);

}  // namespace glow
