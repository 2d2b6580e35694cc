/*
 * Decodes arbitrary bytes into a timed key script, runs the whole program on it and checks the
 * program's state and screen along the way. keyScriptFromBytes builds the script, and runKeyScript
 * hooks a RunChecker into the editor passes and the idle polls before the run starts. The checker
 * keeps its own drawing of the board and compares it with the program's screen. The first broken
 * rule puts its message into the shared KeyRunReport and throws CheckFailed, which unwinds the run
 * back to runKeyScript. The checks at an idle poll rely on values remembered from the poll before.
 */
#include "tests/fuzz/key_script_driver.h"

#include <array>
#include <cstring>
#include <exception>
#include <sstream>

#include "app/scripted_run.h"
#include "editor/program.h"
#include "platform/keyboard/keys.h"
#include "platform/numbers.h"
#include "platform/platform.h"
#include "platform/screen/reference_data.h"

namespace glow::fuzz {
namespace {

// Hands out the input front to back without ever failing: past the end next() gives 0 and at_
// stays put, so a script cut off in mid-event still decodes. It only views the bytes, so they must
// outlive it.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool empty() const { return at_ >= bytes_.size(); }
    // 0 once the bytes are used up.
    std::uint8_t next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

std::int64_t startOfDayHundredths(std::uint8_t choice) {
    constexpr std::int64_t noon = 12 * 60 * 60 * 100;
    constexpr std::int64_t beforeMidnight = kHundredthsPerDay - 5 * 100;  // 23:59:55.00
    if (choice < 128) return noon + choice;
    // Starts five seconds before midnight and moves on in steps of 0.05 s, wrapping past it: 128
    // gives 23:59:55.00, 228 gives 0:00:00.00 and 255 gives 0:00:01.35.
    return (beforeMidnight + (choice - 128) * 5) % kHundredthsPerDay;
}

std::int64_t gapHundredths(std::uint8_t gap) {
    if (gap < 64) return 0;                           // at the same time as the key before
    if (gap < 192) return gap - 63;                   // 0.01 .. 1.28 s
    return static_cast<std::int64_t>(gap - 191) * 5;  // 0.05 .. 3.20 s
}

// Mostly short runs of a key, now and then up to 256 presses: enough to
// walk a glyph or a colour from one end of its range to the other.
std::size_t repeatCount(std::uint8_t count) {
    // A repeat yields at least two presses: 0 gives 2 and 191 gives 33. From 192 on the counts go
    // up in fours, from 4 to 256.
    if (count < 192) return count % 32 + 2u;
    return (count - 191u) * 4u;
}

std::int64_t clockStepHundredths(std::uint8_t amount, std::uint8_t unitChoice) {
    // Units of 0.01 s, 0.07 s, 5 s and 281.25 s: steps of up to ten hours.
    static constexpr std::array<std::int64_t, 4> kUnits = {1, 7, 500, 28125};
    // The amount is read as signed, so the clock can also go back: 255 with unit choice 2 is -1 *
    // 500, five seconds back, and 128 with choice 3 is ten hours back.
    return static_cast<std::int8_t>(amount) * kUnits[unitChoice % kUnits.size()];
}

KeyText letter(char upper, std::uint8_t selector) {
    return characterKey(static_cast<std::uint8_t>(selector % 2 == 0 ? upper : upper + ('a' - 'A')));
}

// Decodes one event's key, reading its parameter byte where it has one.
// Returns the empty text for the selectors that are no key.
KeyText keyOfSelector(std::uint8_t selector, ByteReader& reader) {
    static constexpr std::array<std::uint8_t, 4> kArrows = {scan::kUp, scan::kDown, scan::kLeft,
                                                            scan::kRight};
    // Alt+F1, Alt+F4, Alt+F6, Alt+F9: the arrows once upper-cased.
    static constexpr std::array<std::uint8_t, 4> kArrowTwins = {0x68, 0x6b, 0x6d, 0x70};
    // The width of a range sets how often its key turns up: each arrow takes 16 of the 256 values,
    // 0 to 15 being up. Each test relies on the ones before it having returned.
    if (selector < 64) return extendedKey(kArrows[selector / 16]);
    if (selector < 80) return letter('R', selector);
    if (selector < 96) return letter('L', selector);
    if (selector < 112) return "+";
    if (selector < 128) return "-";
    if (selector < 136) return letter('A', selector);
    if (selector < 144) return letter('B', selector);
    if (selector < 148) return letter('X', selector);
    if (selector < 156) return " ";
    if (selector == 156) return characterKey(27);
    if (selector < 161) return extendedKey(kArrowTwins[selector - 157]);
    if (selector < 164) return {};  // repeat or clock step
    // Maps 0..254 to 1..255 and 255 to 1 again, so character code 0 is never produced here.
    if (selector < 211) return characterKey(static_cast<std::uint8_t>(reader.next() % 255 + 1));
    return extendedKey(reader.next());
}

}  // namespace

// The first byte sets the time of day; each event after it is a selector, its parameters if it has
// any, and a gap. The bytes 0, 0, 64, 161, 3, 0 start at noon, press up at 0.01 s and repeat it
// five times at that same moment. A repeat with no key before it only lets its gap pass.
KeyScript keyScriptFromBytes(std::span<const std::uint8_t> bytes) {
    KeyScript result;
    ByteReader reader(bytes);
    result.script.startOfDayHundredths = static_cast<int>(startOfDayHundredths(reader.next()));
    std::int64_t time = 0;
    while (!reader.empty()) {
        const std::uint8_t selector = reader.next();
        KeyText key = keyOfSelector(selector, reader);
        std::size_t copies = 1;
        std::int64_t clockStep = 0;
        if (selector == 161) {
            copies = repeatCount(reader.next());
            if (!result.script.keys.empty()) key = result.script.keys.back().text;
        } else if (selector == 162 || selector == 163) {
            // Read in a statement of its own, because C++ leaves the order of evaluating a call's
            // arguments unspecified and both bytes come from the same reader.
            const std::uint8_t amount = reader.next();
            clockStep = clockStepHundredths(amount, reader.next());
        }
        // The gap is the last byte of every event. No gap is negative, so keys and clock steps are
        // appended in order of time.
        time += gapHundredths(reader.next());
        if (clockStep != 0) result.clockSteps.push_back({time, clockStep});
        if (key.empty()) continue;
        for (std::size_t i = 0; i < copies; ++i)
            result.script.keys.push_back({time, key});
    }
    return result;
}

std::vector<std::uint8_t> pseudoRandomBytes(std::uint64_t seed, std::size_t count) {
    // splitmix64: small, and the same on every platform.
    std::vector<std::uint8_t> bytes(count);
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < count; i += 8) {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        z ^= z >> 31;
        // Takes the word's bytes by shifting, lowest first, so the result does not depend on the
        // machine's byte order; with count 10 the second word fills only two bytes.
        for (std::size_t j = 0; j < 8 && i + j < count; ++j)
            bytes[i + j] = static_cast<std::uint8_t>(z >> (8 * j));
    }
    return bytes;
}

namespace {

// A cell of a board grid by column and row.
std::int16_t at(const ProgramState::Grid& grid, int column, int row) {
    return grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

// Carries no message, as stop() has already put it in the report. It does not derive from
// std::exception, so the general handler in runKeyScript does not catch it.
struct CheckFailed {};

constexpr std::uint64_t kBlockRow = 0x0f0f0f0f0f0f0f0fULL;  // the cursor sprite's colour 15, 8 pixels

// Byte i of a row is 1 where pixel i of that glyph row is set, so that the
// row times a colour number is the row as drawn in that colour.
const std::array<std::array<std::uint64_t, 8>, 256>& glyphRows() {
    static const auto rows = [] {
        std::array<std::array<std::uint64_t, 8>, 256> all{};
        for (std::size_t code = 0; code < 256; ++code) {
            for (std::size_t y = 0; y < 8; ++y) {
                std::array<std::uint8_t, 8> pixels{};
                for (std::size_t x = 0; x < 8; ++x)
                    pixels[x] = (kGlyphs[code][y] & (0x80 >> x)) != 0 ? 1 : 0;
                // Copying the bytes instead of shifting them keeps pixel x at byte x in memory
                // whatever the byte order, which is how the screen's pixels lie that the word is
                // compared with.
                std::memcpy(&all[code][y], pixels.data(), 8);
            }
        }
        return all;
    }();
    return rows;
}

// Turns a cell counted from 1 into a pixel offset: column 5, row 3, pixel row 0 starts at x 32, y
// 16.
std::size_t cellRowOffset(int column, int row, int pixelRow) {
    return pixelIndex((column - 1) * kCellSize, (row - 1) * kCellSize + pixelRow);
}

std::uint64_t drawnRow(std::uint8_t glyph, std::uint8_t colour, int pixelRow, bool block) {
    static const auto& rows = glyphRows();
    // Each byte of the row is 0 or 1, so the product never carries into the next byte. The block
    // is then XORed on top: a set pixel of colour 20 becomes 27, an unset one 15.
    return rows[glyph][static_cast<std::size_t>(pixelRow)] * colour ^ (block ? kBlockRow : 0);
}

bool cellShows(const ScreenPixels& pixels, int column, int row, std::uint8_t glyph, std::uint8_t colour,
               bool block) {
    for (int y = 0; y < kCellSize; ++y) {
        std::uint64_t actual = 0;
        std::memcpy(&actual, pixels.data() + cellRowOffset(column, row, y), 8);
        if (actual != drawnRow(glyph, colour, y, block)) return false;
    }
    return true;
}

void drawCell(ScreenPixels& pixels, int column, int row, std::uint8_t glyph, std::uint8_t colour,
              bool block) {
    for (int y = 0; y < kCellSize; ++y) {
        const std::uint64_t expected = drawnRow(glyph, colour, y, block);
        std::memcpy(pixels.data() + cellRowOffset(column, row, y), &expected, 8);
    }
}

void xorBlockAt(ScreenPixels& pixels, int column, int row) {
    for (int y = 0; y < kCellSize; ++y) {
        for (int x = 0; x < kCellSize; ++x)
            pixels[cellRowOffset(column, row, y) + static_cast<std::size_t>(x)] ^= 15;
    }
}

bool isBoardColour(int colour) { return (colour >= 1 && colour <= 15) || (colour >= 20 && colour <= 245); }

bool isBoardPosition(float column, float row) {
    // The range tests come first, so the casts to int see only values within the board; a NaN
    // fails the first comparison, and 3.5 fails against its own cast, 3.
    return column >= 1 && column <= kBoardColumns && row >= 1 && row <= kBoardRows &&
           column == static_cast<float>(static_cast<int>(column)) &&
           row == static_cast<float>(static_cast<int>(row));
}

const char* nameOf(Phase phase) {
    switch (phase) {
        case Phase::startUp: return "start-up";
        case Phase::title: return "title screen";
        case Phase::editing: return "editor";
        case Phase::outputView: return "output view";
        case Phase::farewell: return "farewell screen";
        case Phase::ended: return "end";
    }
    return "?";
}

// Watches one run through the pass observer and the idle polls.
class RunChecker {
public:
    RunChecker(const Program& program, ScriptedHost& host, KeyRunReport& report)
        : program_(program), host_(host), report_(report) {}

    // Counts the pass before checking it, so a failure message includes the pass at fault. Between
    // passes each cell must be in range, the cursor on a whole cell and the block off.
    void afterPass() {
        ++report_.editorPasses;
        const ProgramState& s = program_.state();
        for (int column = 1; column <= kBoardColumns; ++column) {
            for (int row = 1; row <= kBoardRows; ++row) {
                const int glyph = at(s.glyphs, column, row);
                const int colour = at(s.colours, column, row);
                if (glyph < 32 || glyph > 255 || !isBoardColour(colour)) {
                    fail() << "after the pass, cell (" << column << ", " << row << ") holds glyph " << glyph
                           << " in colour " << colour;
                    stop();
                }
            }
        }
        if (!isBoardPosition(s.cursorColumn, s.cursorRow)) {
            fail() << "after the pass, the cursor stands at (" << s.cursorColumn << ", " << s.cursorRow
                   << ")";
            stop();
        }
        if (s.cursorShown != 0) {
            fail() << "after the pass, the cursor-shown flag is " << s.cursorShown;
            stop();
        }
    }

    // Checks the blink at each poll of a blinking phase, but the screen only when something it
    // depends on has changed. The remembered values must be overwritten after the timing checks,
    // which compare against them.
    void onIdlePoll(const Screen& screen) {
        const ProgramState& s = program_.state();
        const Phase phase = program_.phase();
        const float halfSeconds = halfSecondCount(host_.clockSeconds());
        // True when no other poll lay between this idle one and the last, so that a change of flag
        // or count was seen within a single wait.
        const bool sameWait = host_.pollCount() == lastIdlePoll_ + 1;
        if (s.cursorShown != 0 && s.cursorShown != 1) {
            fail() << "the cursor-shown flag is " << s.cursorShown;
            stop();
        }
        if (phase == Phase::title || phase == Phase::editing || phase == Phase::farewell) {
            checkBlinkTiming(s, halfSeconds, sameWait);
        } else if (phase == Phase::outputView && sameWait && s.cursorShown != lastFlag_) {
            fail() << "the cursor-shown flag changed while the output view waits";
            stop();
        }
        lastIdlePoll_ = host_.pollCount();
        lastHalfSeconds_ = halfSeconds;
        lastFlag_ = s.cursorShown;

        if (screen.revision() == checkedRevision_ && phase == checkedPhase_ &&
            report_.editorPasses == checkedPasses_ && s.cursorShown == checkedFlag_) {
            return;  // nothing that the screen depends on changed since the last check
        }
        checkedRevision_ = screen.revision();
        checkedPhase_ = phase;
        checkedPasses_ = report_.editorPasses;
        checkedFlag_ = s.cursorShown;
        ++report_.screenChecks;
        if (phase == Phase::editing) checkEditorScreen(screen.pixels(), s);
        if (phase == Phase::outputView) checkBoardScreen(screen.pixels(), s, Cell{});
        if (phase == Phase::title) checkParkedScreen(screen.pixels(), s, 34, 20, titleScreen_);
        if (phase == Phase::farewell) checkParkedScreen(screen.pixels(), s, 33, 19, farewellScreen_);
    }

private:
    // A cell of the board; column 0 for none.
    struct Cell {
        int column = 0;
        int row = 0;
        bool is(int c, int r) const { return column == c && row == r; }
    };

    // Starts a fresh message with the time, phase and pass count and returns the stream for the
    // details. Nothing is reported until stop() or failScreen() follows.
    std::ostringstream& fail() {
        message_.str("");
        message_ << "at " << formatHundredths(host_.elapsedHundredths()) << " s, " << nameOf(program_.phase())
                 << ", after " << report_.editorPasses << " editor passes: ";
        return message_;
    }
    [[noreturn]] void stop() {
        report_.failure = message_.str();
        throw CheckFailed{};
    }

    // The blink tick follows every change of the half-second count, and the
    // block toggles once at each change and never in between.
    void checkBlinkTiming(const ProgramState& s, float halfSeconds, bool sameWait) {
        if (s.blinkTick != halfSeconds) {
            fail() << "the blink tick is " << s.blinkTick << " while the half-second count is "
                   << halfSeconds;
            stop();
        }
        // After a break in the wait the remembered flag and count may stem from another phase or
        // pass, so only the tick can be checked.
        if (!sameWait) return;
        const bool countChanged = halfSeconds != lastHalfSeconds_;
        const bool toggled = s.cursorShown != lastFlag_;
        if (countChanged && !toggled) {
            fail() << "the half-second count went from " << lastHalfSeconds_ << " to " << halfSeconds
                   << " without a toggle of the block";
            stop();
        }
        if (!countChanged && toggled) {
            fail() << "the block toggled within half-second " << halfSeconds;
            stop();
        }
    }

    // The editor: every cell as the board holds it, the block over the
    // cursor's cell exactly when the flag is 1. In the first pass, while the
    // title's key may have left the flag at 1 with no block on the screen,
    // the block stands at (1, 1) exactly when the flag differs from the one
    // the editor started with.
    void checkEditorScreen(const ScreenPixels& pixels, const ProgramState& s) {
        bool blockShown = s.cursorShown == 1;
        if (report_.editorPasses == 0) {
            // The first editor check stores the flag and so expects no block; if the flag was 1
            // then, a later 0 in this pass means that the block is shown.
            if (!firstPassFlag_) firstPassFlag_ = s.cursorShown;
            blockShown = s.cursorShown != *firstPassFlag_;
        }
        checkBoardScreen(pixels, s,
                         blockShown ? Cell{toInt16(s.cursorColumn), toInt16(s.cursorRow)} : Cell{});
    }

    // The screen must equal the board drawn cell by cell, with the block
    // where given and black below the board. The drawn board is kept from
    // check to check and only the cells that changed are drawn again, so that
    // a check costs about one comparison of two screens.
    void checkBoardScreen(const ScreenPixels& pixels, const ProgramState& s, Cell block) {
        updateDrawnBoard(s, block);
        if (pixels == drawnBoard_) return;
        std::size_t first = 0;
        while (pixels[first] == drawnBoard_[first])
            ++first;
        // With a width of 320, offset 5479 is x 39, y 17, and so lies in cell (5, 3).
        const int column = static_cast<int>(first % kScreenWidth) / kCellSize + 1;
        const int row = static_cast<int>(first / kScreenWidth) / kCellSize + 1;
        if (row > kBoardRows) {
            fail() << "pixel (" << first % kScreenWidth << ", " << first / kScreenWidth
                   << ") below the board is " << int{pixels[first]};
        } else {
            fail() << "cell (" << column << ", " << row << ") does not show glyph "
                   << at(s.glyphs, column, row) << " in colour " << at(s.colours, column, row)
                   << (block.is(column, row) ? " with" : " without") << " the block (cursor-shown flag "
                   << s.cursorShown << ")";
        }
        failScreen(pixels, drawnBoard_);
    }

    // Brings drawnBoard_ in line with the state and the block. The first call draws every cell,
    // later ones only what changed. Rows below the board are never drawn and keep the zeros they
    // started with.
    void updateDrawnBoard(const ProgramState& s, Cell block) {
        const auto draw = [&](int column, int row) {
            drawCell(drawnBoard_, column, row, static_cast<std::uint8_t>(at(s.glyphs, column, row)),
                     static_cast<std::uint8_t>(at(s.colours, column, row)), block.is(column, row));
        };
        const bool sameBoard = drawnBoardValid_ && s.glyphs == drawnGlyphs_ && s.colours == drawnColours_;
        if (!sameBoard) {
            for (int column = 1; column <= kBoardColumns; ++column) {
                for (int row = 1; row <= kBoardRows; ++row) {
                    if (!drawnBoardValid_ || at(s.glyphs, column, row) != at(drawnGlyphs_, column, row) ||
                        at(s.colours, column, row) != at(drawnColours_, column, row)) {
                        draw(column, row);
                    }
                }
            }
            drawnGlyphs_ = s.glyphs;
            drawnColours_ = s.colours;
        }
        if (!drawnBoardValid_ || !block.is(drawnBlock_.column, drawnBlock_.row)) {
            // The old cell is drawn without the block, because block.is() now fails for it: a move
            // from (5, 3) to (6, 3) restores the first and covers the second.
            if (drawnBlock_.column != 0) draw(drawnBlock_.column, drawnBlock_.row);
            if (block.column != 0) draw(block.column, block.row);
            drawnBlock_ = block;
        }
        drawnBoardValid_ = true;
    }

    // The title and farewell screens: as first seen, with the block at the
    // parked cell exactly when the flag is 1.
    void checkParkedScreen(const ScreenPixels& pixels, const ProgramState& s, int column, int row,
                           std::optional<ScreenPixels>& firstSeen) {
        if (s.cursorColumn != static_cast<float>(column) || s.cursorRow != static_cast<float>(row)) {
            fail() << "the cursor is parked at (" << s.cursorColumn << ", " << s.cursorRow << ")";
            stop();
        }
        if (!firstSeen) {
            // Colour 0 makes every expected pixel 0 whatever the glyph, so only an all-black cell
            // passes. The picture stored below therefore holds no block, and later checks can XOR
            // it into a copy.
            if (s.cursorShown != 0 || !cellShows(pixels, column, row, 32, 0, false)) {
                fail() << "the wait starts with the flag at " << s.cursorShown << " and cell (" << column
                       << ", " << row << ") not blank";
                stop();
            }
            firstSeen = pixels;
            return;
        }
        ScreenPixels expected = *firstSeen;
        if (s.cursorShown == 1) xorBlockAt(expected, column, row);
        if (pixels == expected) return;
        fail() << "the screen differs from the one the wait started with, cell (" << column << ", " << row
               << ") " << (s.cursorShown == 1 ? "with" : "without") << " the block";
        failScreen(pixels, expected);
    }

    // Both screens are stored before stop() throws; ranClean compares them only when both are
    // there.
    [[noreturn]] void failScreen(const ScreenPixels& actual, const ScreenPixels& expected) {
        report_.actualScreen = actual;
        report_.expectedScreen = expected;
        stop();
    }

    const Program& program_;
    ScriptedHost& host_;
    KeyRunReport& report_;
    std::ostringstream message_;

    // One more than this is the largest 64-bit value and not 0, so the first idle poll is not
    // taken for the continuation of an earlier one.
    std::uint64_t lastIdlePoll_ = ~std::uint64_t{0} - 1;
    float lastHalfSeconds_ = -1;
    float lastFlag_ = 0;
    std::optional<float> firstPassFlag_;
    std::optional<ScreenPixels> titleScreen_;
    std::optional<ScreenPixels> farewellScreen_;

    ScreenPixels drawnBoard_{};
    ProgramState::Grid drawnGlyphs_{};
    ProgramState::Grid drawnColours_{};
    Cell drawnBlock_;
    bool drawnBoardValid_ = false;

    std::uint64_t checkedRevision_ = ~std::uint64_t{0};
    Phase checkedPhase_ = Phase::startUp;
    std::uint64_t checkedPasses_ = 0;
    // Only 0 or 1 gets as far as the comparison in onIdlePoll, so -1 keeps the first idle poll
    // from returning early.
    float checkedFlag_ = -1;
};

}  // namespace

KeyRunReport runKeyScript(const KeyScript& keyScript) {
    KeyRunReport report;
    ScriptedRun run(keyScript.script);
    ScriptedHost& host = run.host();
    Program& program = run.program();
    host.setClockSteps(keyScript.clockSteps);
    RunChecker checker(program, host, report);
    // Both hooks refer to the local checker and must be set before run.run(), during which they
    // are called.
    program.setPassObserver([&](const Program&) { checker.afterPass(); });
    host.onIdlePoll([&](const Screen& screen) { checker.onIdlePoll(screen); });
    try {
        // An exception skips this assignment. A run that returns with another result is no failure
        // in itself, but one that claims the program ended must also have reached Phase::ended.
        report.programEnded = run.run() == ScriptedRunEnd::programEnded;
    } catch (const CheckFailed&) {
    } catch (const ScreenError& error) {
        report.failure = std::string("a screen call was rejected: ") + error.what();
    } catch (const std::exception& error) {
        report.failure = std::string("the run ended with an error: ") + error.what();
    }
    if (report.programEnded && program.phase() != Phase::ended && !report.failure) {
        report.failure = std::string("the run returned in the ") + nameOf(program.phase());
    }
    // Filled in after a failure too, so the report tells how far the script got.
    report.keysTaken = host.keysTaken();
    report.elapsedHundredths = host.elapsedHundredths();
    return report;
}

}  // namespace glow::fuzz
