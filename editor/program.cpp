// The editor, step by step over program-wide state.
//
// Details that look like slips are the exact behaviour; keep them:
// - Scalars are single-precision floats and turn into grid indexes and
//   pixel positions by rounding ties to even (toInt16); the blink compares
//   float half-second counts, which drop to 0 at midnight. Guarded by
//   Clock.MidnightWhileIdle*, ClockAtMidnight.*, Numbers.ToInt16RoundsTiesToEven.
// - Moves and the block's place are additions of negative numbers
//   (`+ (-1)`, `* 8 + (-8)`), in float like the rest. Guarded by
//   Editing.ArrowsStopAtTheFourEdges, Editing.BlockOverAWhiteGlyphShowsItInBlack.
// - run() clears the screen twice around the cursor's start, and no clear
//   resets the cursor-shown flag: a title key read while the block shows
//   starts the editor with flag and screen out of step, which the top-left
//   check of every pass mends. Guarded by FlagOutOfStep.*,
//   StartUp.BlankBoardWithTheBlockBlinkingAtTheTopLeft.
// - toUpper also raises the second byte of an extended key, so Alt+F1, F4,
//   F6 and F9 move like the arrows. Guarded by ToUpper.ChangesOnlyLowerCaseAsciiLetters.
// - The loop counters are shared state, not locals; X blanks the cell and
//   then the board; Escape leaves before the range corrections; paste before
//   copy gives glyph 0 and colour 0, corrected to a blank in colour 1; the
//   farewell screen blinks against the tick stored before it. Guarded by
//   Editing.*, OutputView.*, Farewell.*.

#include "editor/program.h"

#include "editor/texts.h"
#include "platform/numbers.h"

namespace glow {
namespace {

KeyText oneCharacterText(std::int16_t code) { return characterKey(static_cast<std::uint8_t>(code)); }

const KeyText kEscape = characterKey(27);

}  // namespace

std::int16_t& ProgramState::glyphAt(float column, float row) {
    return glyphs[static_cast<std::size_t>(toInt16(column))][static_cast<std::size_t>(toInt16(row))];
}
std::int16_t& ProgramState::colourAt(float column, float row) {
    return colours[static_cast<std::size_t>(toInt16(column))][static_cast<std::size_t>(toInt16(row))];
}
std::int16_t ProgramState::glyphAt(float column, float row) const {
    return glyphs[static_cast<std::size_t>(toInt16(column))][static_cast<std::size_t>(toInt16(row))];
}
std::int16_t ProgramState::colourAt(float column, float row) const {
    return colours[static_cast<std::size_t>(toInt16(column))][static_cast<std::size_t>(toInt16(row))];
}

float Program::halfSecondsNow() { return halfSecondCount(platform_.clockSeconds()); }

void Program::run() {
    ProgramState& s = state_;
    platform_.enterGraphicsMode();
    initialiseBoard();
    platform_.clearScreen();
    platform_.printLine(oneCharacterText(kFullBlockGlyph));
    platform_.captureBlock(0, 0, 7, 7, s.cursorSprite);

    phase_ = Phase::title;
    titleScreen();

    platform_.clearScreen();
    s.cursorColumn = 1;
    s.cursorRow = 1;
    platform_.clearScreen();
    s.blinkTick = halfSecondsNow();

    phase_ = Phase::editing;
    editorLoop();

    phase_ = Phase::farewell;
    farewellScreen();
    phase_ = Phase::ended;
}

void Program::initialiseBoard() {
    ProgramState& s = state_;
    for (s.columnCounter = 1; s.columnCounter <= kBoardColumns; s.columnCounter += 1) {
        for (s.rowCounter = 1; s.rowCounter <= kBoardRows; s.rowCounter += 1) {
            s.glyphAt(s.columnCounter, s.rowCounter) = kBlankGlyph;
            s.colourAt(s.columnCounter, s.rowCounter) = kStartColour;
        }
    }
}

void Program::editorLoop() {
    ProgramState& s = state_;
    const KeyText up = extendedKey(scan::kUp);
    const KeyText left = extendedKey(scan::kLeft);
    const KeyText right = extendedKey(scan::kRight);
    const KeyText down = extendedKey(scan::kDown);
    for (;;) {
        // A block left at the top-left cell by the title's blink phase.
        if (platform_.pixelAt(0, 0) == 15 && s.glyphAt(1, 1) == kBlankGlyph) {
            platform_.xorBlock(0, 0, s.cursorSprite);
        }
        platform_.setTextPosition(toInt16(s.cursorRow), toInt16(s.cursorColumn));
        platform_.setTextColour(s.colourAt(s.cursorColumn, s.cursorRow));
        platform_.printLine(oneCharacterText(s.glyphAt(s.cursorColumn, s.cursorRow)));
        s.keyText.clear();
        s.blinkTick = halfSecondsNow();
        while (s.keyText.empty()) {
            if (halfSecondsNow() != s.blinkTick) blink();
            s.keyText = toUpper(platform_.pollKey());
        }
        if (s.cursorShown == 1) {
            xorCursorBlock();
            s.cursorShown = 0;
        }

        const KeyText& key = s.keyText;
        if (key == up) s.cursorRow = s.cursorRow + (-1);
        if (key == left) s.cursorColumn = s.cursorColumn + (-1);
        if (key == right) s.cursorColumn = s.cursorColumn + 1;
        if (key == down) s.cursorRow = s.cursorRow + 1;
        std::int16_t& glyph = s.glyphAt(s.cursorColumn, s.cursorRow);
        std::int16_t& colour = s.colourAt(s.cursorColumn, s.cursorRow);
        if (key == "X") glyph = kBlankGlyph;
        if (key == "L") glyph = static_cast<std::int16_t>(glyph - 1);
        if (key == "R") glyph = static_cast<std::int16_t>(glyph + 1);
        if (key == "-") colour = static_cast<std::int16_t>(colour - 1);
        if (key == "+") colour = static_cast<std::int16_t>(colour + 1);
        if (key == "A") {
            s.clipboardGlyph = glyph;
            s.clipboardColour = colour;
        }
        if (key == "B") {
            glyph = toInt16(s.clipboardGlyph);
            colour = toInt16(s.clipboardColour);
        }
        if (key == " ") outputView();
        if (key == "X") clearAll();
        if (key == kEscape) return;

        applyRangeCorrections();
        if (passObserver_) passObserver_(*this);
    }
}

void Program::applyRangeCorrections() {
    ProgramState& s = state_;
    if (s.cursorColumn < 1) s.cursorColumn = 1;
    if (s.cursorColumn > kBoardColumns) s.cursorColumn = kBoardColumns;
    if (s.cursorRow < 1) s.cursorRow = 1;
    if (s.cursorRow > kBoardRows) s.cursorRow = kBoardRows;
    std::int16_t& glyph = s.glyphAt(s.cursorColumn, s.cursorRow);
    std::int16_t& colour = s.colourAt(s.cursorColumn, s.cursorRow);
    if (glyph < 32) glyph = 32;
    if (glyph > 255) glyph = 255;
    if (colour < 1) colour = 1;
    // 16..19 are near-black greys that the colour steps jump over.
    switch (colour) {
        case 16:
        case 17: colour = 20; break;
        case 18:
        case 19: colour = 15; break;
        default: break;
    }
    if (colour > 245) colour = 245;
}

void Program::outputView() {
    ProgramState& s = state_;
    phase_ = Phase::outputView;
    platform_.clearScreen();
    for (s.columnCounter = 1; s.columnCounter <= kBoardColumns; s.columnCounter += 1) {
        for (s.rowCounter = 1; s.rowCounter <= kBoardRows; s.rowCounter += 1) {
            platform_.setTextColour(s.colourAt(s.columnCounter, s.rowCounter));
            platform_.setTextPosition(toInt16(s.rowCounter), toInt16(s.columnCounter));
            platform_.printLine(oneCharacterText(s.glyphAt(s.columnCounter, s.rowCounter)));
        }
    }
    // The key that ends the view is thrown away.
    while (platform_.pollKey().empty()) {
    }
    phase_ = Phase::editing;
}

void Program::clearAll() {
    ProgramState& s = state_;
    for (s.columnCounter = 1; s.columnCounter <= kBoardColumns; s.columnCounter += 1) {
        for (s.rowCounter = 1; s.rowCounter <= kBoardRows; s.rowCounter += 1) {
            s.colourAt(s.columnCounter, s.rowCounter) = kStartColour;
            s.glyphAt(s.columnCounter, s.rowCounter) = kBlankGlyph;
            platform_.setTextColour(s.colourAt(s.columnCounter, s.rowCounter));
            platform_.setTextPosition(toInt16(s.rowCounter), toInt16(s.columnCounter));
            platform_.printLine(" ");
        }
    }
}

void Program::xorCursorBlock() {
    const ProgramState& s = state_;
    const float x = s.cursorColumn * 8 + (-8);
    const float y = s.cursorRow * 8 + (-8);
    platform_.xorBlock(toInt16(x), toInt16(y), s.cursorSprite);
}

void Program::blink() {
    ProgramState& s = state_;
    s.blinkTick = halfSecondsNow();
    if (s.cursorShown == 1) {
        xorCursorBlock();
        s.cursorShown = 0;
    } else {
        xorCursorBlock();
        s.cursorShown = 1;
    }
}

void Program::waitForKeyBlinking() {
    // The key that ends the wait is thrown away.
    while (platform_.pollKey().empty()) {
        if (halfSecondsNow() != state_.blinkTick) blink();
    }
}

template <std::size_t N>
static void printLines(Platform& platform, const std::array<std::string_view, N>& lines) {
    for (std::string_view line : lines)
        platform.printLine(line);
}

void Program::titleScreen() {
    ProgramState& s = state_;
    platform_.clearScreen();
    platform_.setTextColour(10);
    printLines(platform_, texts::kTitleHeading);
    platform_.setTextColour(11);
    printLines(platform_, texts::kTitleCredit);
    platform_.setTextColour(6);
    platform_.printLine(texts::kTitleControls);
    platform_.setTextColour(169);
    printLines(platform_, texts::kTitleLegend);
    platform_.setTextRow(20);
    platform_.setTextColour(143);
    platform_.printLine(texts::kTitlePrompt);
    s.cursorColumn = 34;
    s.cursorRow = 20;
    s.blinkTick = halfSecondsNow();
    waitForKeyBlinking();
}

void Program::farewellScreen() {
    ProgramState& s = state_;
    platform_.clearScreen();
    platform_.setTextPosition(3, 1);
    platform_.setTextColour(7);
    printLines(platform_, texts::kFarewellThanks);
    platform_.setTextColour(14);
    printLines(platform_, texts::kFarewellFirstInvitation);
    platform_.setTextColour(7);
    printLines(platform_, texts::kFarewellOr);
    platform_.setTextColour(12);
    printLines(platform_, texts::kFarewellSecondInvitation);
    platform_.setTextColour(7);
    printLines(platform_, texts::kFarewellSecondOr);
    platform_.setTextColour(2);
    printLines(platform_, texts::kFarewellThirdInvitation);
    platform_.setTextColour(7);
    platform_.printLine(texts::kFarewellPrompt);
    s.cursorColumn = 33;
    s.cursorRow = 19;
    // No fresh blink tick: the wait compares with the one the editor stored last.
    waitForKeyBlinking();
}

}  // namespace glow
