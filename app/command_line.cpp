#include "app/command_line.h"

#include "platform/text/shown_text.h"

namespace glow {
namespace {

CommandLine misused(std::string what) {
    CommandLine line;
    line.action = CommandLine::Action::misuse;
    line.misuse = std::move(what);
    return line;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        const bool option = !optionsEnded && argument.size() > 1 && argument.front() == '-';
        if (!option) {
            if (line.file)
                return misused("more than one file (" + quotedName(*line.file) + ", " + quotedName(argument) +
                               ")");
            line.file = argument;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            line.action = CommandLine::Action::help;
        } else if (argument == "--version") {
            if (line.action != CommandLine::Action::help) line.action = CommandLine::Action::version;
        } else if (argument == "--window" || argument == "--terminal") {
            const HostChoice host = argument == "--window" ? HostChoice::window : HostChoice::terminal;
            if (line.host != HostChoice::byEnvironment && line.host != host)
                return misused("--window and --terminal together");
            line.host = host;
        } else if (argument == "--words") {
            line.boardInWords = true;
        } else {
            return misused("unknown option " + quotedName(argument));
        }
    }
    return line;
}

std::string usageLine() { return "usage: glowmarquint [--window | --terminal] [--words] [FILE]"; }

std::string helpText() {
    return "Usage: glowmarquint [--window | --terminal] [--words] [FILE]\n"
           "Paint character art: a board of 40 x 23 cells, each one of the PC's\n"
           "8 x 8 glyphs in one colour of the VGA palette.\n"
           "\n"
           "  FILE        open this board after the title screen: a picture the\n"
           "              editor saved, a 320 x 200 picture of its screen, or ANSI art\n"
           "  --window    run in a window (needs a display)\n"
           "  --terminal  run in this terminal\n"
           "  --words     say the board in words: after each key a line naming the\n"
           "              cursor's cell, its glyph and its colour (Ctrl+D turns it\n"
           "              on and off)\n"
           "  --help      show this help and exit\n"
           "  --version   show the name and version and exit\n"
           "\n"
           "Without --window or --terminal the editor opens a window where a display\n"
           "answers and runs in the terminal elsewhere. The board is kept whenever it\n"
           "changes; Ctrl+O brings back the last kept board, also after a crash.\n"
           "Ctrl+Z undoes (in a terminal Ctrl+U, as Ctrl+Z is the editor's key\n"
           "there), Ctrl+Y redoes, Ctrl+P opens the glyph and colour pickers.\n"
           "The mouse clicks a cell, paints the copied cell by dragging, and\n"
           "copies a cell with the right button.\n"
           "See glowmarquint(6).\n";
}

}  // namespace glow
