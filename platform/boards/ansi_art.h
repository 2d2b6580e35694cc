#pragma once

// Boards as ANSI art, for the tools of the ANSI art scene and for terminals.
//
// ANSI art (.ans): code page 437 bytes, 40 cells a row, each row ended with
// CR LF. Colours 1..15 are the 16 standard SGR colours (bold for 8..15),
// every other colour the 24-bit foreground sequence ESC[1;R;G;Bt that ANSI
// renderers read, with the VGA palette's 8-bit levels. A SAUCE record
// follows: character data, ANSi file type, 40 x 23, the 8 x 8 font.
//
// Terminal text (.txt): UTF-8, code page 437's glyphs as their Unicode
// characters, colours 1..15 as SGR 30..37 and 90..97, the others as
// ESC[38;2;R;G;Bm, each row on black and ended with a reset and LF.
//
// Each cell's colour is written, blank ones too, so that reading either form
// back gives the board exactly.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/boards/board.h"
#include "platform/boards/board_format.h"

namespace glow {

// The SAUCE record's font name for the 8 x 8 character set.
inline constexpr std::string_view kSauceFontName = "IBM VGA50";

// `date`: the SAUCE record's date, eight digits CCYYMMDD.
std::string ansiArtOfBoard(const Board& board, std::string_view date);
std::string terminalTextOfBoard(const Board& board);

// Reads ANSI art, from this program or another editor, or terminal text:
// code page 437 bytes, or UTF-8 where the text is valid UTF-8 with
// characters beyond ASCII and has no SAUCE record. The first 40 x 23 cells
// of the picture (the SAUCE record's width, else 80 columns) become the
// board; each colour is itself where it is one of the board's colours, else
// the nearest of them (a 24-bit colour that 15 and 31 both show is 31, as
// 15 comes as SGR). The board has no background: a blank cell on a coloured
// background becomes a full block in that colour, other cells keep only
// their glyph's colour. Throws BoardFormatError for what it cannot read: a
// control character no cell shows, an escape sequence cut short or of
// another kind than CSI.
Board boardOfAnsiArt(std::string_view bytes);

// Whether the bytes end in a SAUCE record.
bool hasSauceRecord(std::string_view bytes);

}  // namespace glow
