/*
 * Holds the wording of both screens, split into groups because the screen code sets a new text
 * colour between them. An empty string prints as a blank line, so the number of entries fixes the
 * rows below. The leading spaces do the centring, and each line stays under the 40 columns of the
 * screen.
 */
#pragma once

// The fixed texts of the title and farewell screens, one printed line each.

#include <array>
#include <string_view>

namespace glow::texts {

// Heading, credit, controls and legend take 5 + 2 + 1 + 8 = 16 lines, which must stay above the
// prompt's row 20.
inline constexpr std::array<std::string_view, 5> kTitleHeading = {"", "", "         V E L M A R O N Q U E",
                                                                  "     G L O W M A R Q U I N T   2 . 0", ""};
inline constexpr std::array<std::string_view, 2> kTitleCredit = {"   Brought to you by Quillmere Works", ""};
inline constexpr std::string_view kTitleControls = "               CONTROLS:";
inline constexpr std::array<std::string_view, 8> kTitleLegend = {"   Arrow keys   | move cursor",
                                                                 "   - or +       | change color",
                                                                 "   L or R       | change ASCII value",
                                                                 "       A        | copy cell and color",
                                                                 "       B        | paste cell",
                                                                 "       X        | clear cells",
                                                                 "   ESC or Start | quit",
                                                                 "   Spce or Slct | view output"};
// 33 characters long, so the cursor block set at column 34 blinks right behind it; a new length
// needs a new column in titleScreen().
inline constexpr std::string_view kTitlePrompt = "     PRESS ANY BUTTON TO CONTINUE";

inline constexpr std::array<std::string_view, 3> kFarewellThanks = {"           Thank you for using",
                                                                    "      Velmaronque Glowmarquint 2.0", ""};
inline constexpr std::array<std::string_view, 2> kFarewellFirstInvitation = {
    "      Join the Cellpainters Guild at", "   https://cellpainters.example/join"};
// The blank line comes first here and last in kFarewellSecondOr, because the second invitation
// brings its own blank lines at both ends.
inline constexpr std::array<std::string_view, 2> kFarewellOr = {"", "                  OR:"};
inline constexpr std::array<std::string_view, 4> kFarewellSecondInvitation = {
    "", "   Share your boards on Tilequilt:", "   https://tilequilt.example/", ""};
inline constexpr std::array<std::string_view, 2> kFarewellSecondOr = {"                  OR:", ""};
inline constexpr std::array<std::string_view, 3> kFarewellThirdInvitation = {
    "   Swap tips on the Inkcell Forum:", "   https://forum.inkcell.example/", ""};
// Lands on row 19: printing starts at row 3 and 3 + 2 + 2 + 4 + 2 + 3 = 16 lines precede it. Its
// 32 characters put the block at column 33, as farewellScreen() sets it.
inline constexpr std::string_view kFarewellPrompt = "       Press any button to quit!";

}  // namespace glow::texts
