/*
 * Describes the editor's command line as a table and reads arguments by it into a CommandLine.
 * parseCommandLine hands kSyntax to parseCommand, which calls an option's function from kOptions
 * or, for an operand, takeFile. These write into the CommandLine and return what is wrong, where
 * an empty string lets the walk go on. editorSyntax gives out the same table, so that the help and
 * usage texts match what is parsed.
 */
#include "app/command_line.h"

#include <string_view>

#include "platform/program_identity.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

// The order here is the order in --help, and an entry's position is the index by which the walk
// calls its function.
const Option<CommandLine> kOptions[] = {
    {"window", "", "run in a window (needs a display)",
     [](CommandLine& line, std::string_view) { return chooseHost(line.host, HostChoice::window); }},
    {"terminal", "", "run in this terminal",
     [](CommandLine& line, std::string_view) { return chooseHost(line.host, HostChoice::terminal); }},
    {"words", "",
     "say the board in words: after each key and gesture a line\n"
     "naming the cursor's cell, its glyph and its colour (Ctrl+D\n"
     "turns it on and off); a window writes it to standard output\n"
     "too where that is a pipe or a file",
     [](CommandLine& line, std::string_view) {
         line.boardInWords = true;
         return std::string();
     }},
};

// The optional, not the text, tells whether a file was given, so even an empty name counts and a
// second operand is refused.
std::string takeFile(CommandLine& line, std::string_view file) {
    if (line.file) return "more than one file (" + quotedName(*line.file) + ", " + quotedName(file) + ")";
    line.file = std::string(file);
    return "";
}

const CommandSyntax<CommandLine> kSyntax{
    .command = identity::kCommand,
    .usage = "[--window | --terminal] [--words] [FILE]",
    .about =
        "Paint character art: a board of 40 x 23 cells, each one of the PC's\n"
        "8 x 8 glyphs in one colour of the VGA palette.\n",
    .options = kOptions,
    .operandName = "FILE",
    .operandHelp =
        "open this board after the title screen: a picture the\n"
        "editor saved, a 320 x 200 picture of its screen, or ANSI art",
    .takeOperand = takeFile,
    .notes =
        "Without --window or --terminal the editor opens a window where a display\n"
        "answers and runs in the terminal elsewhere. The board is kept whenever it\n"
        "changes; Ctrl+O brings back the last kept board, also after a crash.\n"
        "\n"
        "Besides the title screen's keys: Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z\n"
        "redo (in a terminal Ctrl+U undoes and Ctrl+Y redoes, as Ctrl+Z is the\n"
        "editor's key there), Ctrl+P opens the glyph and colour pickers (the\n"
        "arrows choose, Enter takes, Escape closes), Ctrl+D says the board in\n"
        "words and Ctrl+S saves a picture. With a mouse or a touch screen a click\n"
        "moves the cursor, a drag with the main button pastes the copied cell\n"
        "into each cell it passes, and the second button (a long press) copies\n"
        "a cell.\n"
        "See glowmarquint(6).\n",
};

}  // namespace

// byEnvironment stands for no choice yet. Repeating --window is accepted, while --window
// --terminal returns the message and leaves `chosen` at window.
std::string chooseHost(HostChoice& chosen, HostChoice host) {
    if (chosen != HostChoice::byEnvironment && chosen != host) return "--window and --terminal together";
    chosen = host;
    return "";
}

const CommandSyntax<CommandLine>& editorSyntax() { return kSyntax; }

ParsedCommand<CommandLine> parseCommandLine(const std::vector<std::string>& arguments) {
    return parseCommand(kSyntax, arguments);
}

}  // namespace glow
