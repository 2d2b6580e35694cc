#pragma once

// Boards as ANSI art, for the tools of the ANSI art scene and for terminals.
//
// ANSI art (.ans): code page 437 bytes, 40 cells a row, each row ended with
// CR LF; a full row is begun by saving the cursor's place and ended by going
// back to it, so that its CR LF leads to the next row in viewers that wrap
// at 40 columns and at 80 alike. Colours 1..15 are the 16 standard SGR colours (bold for 8..15),
// every other colour the 24-bit foreground sequence ESC[1;R;G;Bt that ANSI
// renderers read, with the VGA palette's 8-bit levels. A SAUCE record
// follows: character data, ANSi file type, 40 x 23, the 8 x 8 font.
//
// Terminal text (.txt): UTF-8, code page 437's glyphs as their Unicode
// characters, every colour as ESC[38;2;R;G;Bm on a black of 48;2 (colours
// 1..15 with their SGR 30..37 or 90..97 in front), each row ended with a
// reset and LF.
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
// characters beyond ASCII that text holds, and has no SAUCE record. The
// first 40 x 23 cells of the picture (the SAUCE record's width, else 80
// columns) become the board; each colour is itself where it is one of the
// board's colours, else the nearest of them (a 24-bit colour that 15 and 31
// both show is 31, as 15 comes as SGR). Blinking (SGR 5) is iCE colours'
// bright background. The board has no background: a blank cell on a
// coloured background becomes a full block in that colour, a glyph in a
// colour that black hides on a background that shows takes the nearest
// colour that shows (a half block: the other half in the background's
// colour), other cells keep only their glyph's colour. Glyphs 1..31 (card
// suits, arrows) become the glyph the board holds that looks most like
// them, UTF-8 characters code page 437 lacks a '?'. Where the file has no
// LF, CR ends a line. The note says what the board does not show: art
// beyond 40 x 23, characters replaced, glyphs changed. Throws
// BoardFormatError for what it cannot read: a NUL byte, an escape sequence
// cut short or of another kind than CSI.
BoardReading readAnsiArt(std::string_view bytes);
Board boardOfAnsiArt(std::string_view bytes);

// Whether the bytes end in a SAUCE record.
bool hasSauceRecord(std::string_view bytes);

}  // namespace glow
