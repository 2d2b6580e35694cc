#include "platform/hosts/terminal/terminal_traits.h"

#include "platform/hosts/posix/environment_variable.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

bool namesUtf8(std::string locale) {
    for (char& c : locale) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return locale.find("utf-8") != std::string::npos || locale.find("utf8") != std::string::npos;
}

// The colours the terminfo entry gives, at most 256. A TERM that this
// machine does not know may be any terminal of today.
ColourDepth depthOfColourCount(const TerminfoTraits& terminfo) {
    if (!terminfo.known || terminfo.colours >= 256) return ColourDepth::xterm256;
    if (terminfo.colours >= 16) return ColourDepth::ansi16;
    return ColourDepth::ansi8;
}

// GNU screen, unless tmux runs inside it (tmux names its terminal
// "tmux...").
bool innermostIsScreen(const TerminalEnvironment& environment) {
    return environment.inScreen && !(environment.inTmux && environment.term.starts_with("tmux"));
}

}  // namespace

TerminalEnvironment environmentOfThisProcess() {
    TerminalEnvironment environment;
    environment.term = environmentVariable("TERM");
    environment.colorterm = environmentVariable("COLORTERM");
    environment.inScreen = !environmentVariable("STY").empty();
    environment.inTmux = !environmentVariable("TMUX").empty();
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        environment.localeCType = environmentVariable(name);
        if (!environment.localeCType.empty()) break;
    }
    const std::string ascii = environmentVariable("GLOWMARQUINT_ASCII");
    environment.asciiWanted = !ascii.empty() && ascii != "0";
    return environment;
}

bool takesThePointer(const TerminalEnvironment& environment) {
    return !innermostIsScreen(environment) && environment.term != "linux";
}

std::optional<std::string> whyTerminalUnusable(const TerminalEnvironment& environment,
                                               const TerminfoTraits& terminfo) {
    // A TERM that terminfo does not know may still be a terminal of today
    // (over SSH, say): only a terminal known to lack it is turned away.
    if (environment.term == "dumb" || (terminfo.known && !terminfo.positionsCursor))
        return "the terminal (TERM=" + shownName(environment.term) + ") cannot place the cursor";
    return std::nullopt;
}

ColourDepth chooseColourDepth(const TerminalEnvironment& environment, const TerminfoTraits& terminfo,
                              const TerminalAnswers& answers) {
    // GNU screen 4 shows no 24-bit colour whatever COLORTERM it inherited,
    // and folds 256 colours badly into 16 where its TERM has fewer (screen:
    // 8); it shows all 16 basic ones whatever its TERM says.
    if (innermostIsScreen(environment)) {
        return terminfo.known && terminfo.colours < 256 ? ColourDepth::ansi16 : ColourDepth::xterm256;
    }
    if (answers.keepsDirectColour)
        return *answers.keepsDirectColour ? ColourDepth::trueColour : depthOfColourCount(terminfo);
    // tmux takes 24-bit colour and passes on what the outer terminal shows.
    if (environment.inTmux || terminfo.directColour) return ColourDepth::trueColour;
    if (environment.colorterm == "truecolor" || environment.colorterm == "24bit")
        return ColourDepth::trueColour;
    return depthOfColourCount(terminfo);
}

GlyphCharacters chooseGlyphCharacters(const TerminalEnvironment& environment,
                                      const TerminalAnswers& answers) {
    // Where the locale is not UTF-8 (C, POSIX, none) the user has not asked
    // for more than ASCII, whatever the terminal could show: LC_ALL=C is the
    // usual way to ask for plain characters.
    if (environment.asciiWanted || !namesUtf8(environment.localeCType)) return GlyphCharacters::ascii;
    // The probe is two characters that a UTF-8 terminal draws one column
    // wide each unless it draws ambiguous widths double; other encodings
    // show their bytes as three characters or more.
    if (answers.probeColumns)
        return *answers.probeColumns == 2 ? GlyphCharacters::unicode : GlyphCharacters::ascii;
    return GlyphCharacters::unicode;
}

BasicColours chooseBasicColours(const TerminalEnvironment& environment, const TerminalAnswers& answers) {
    // The Linux console shows the VGA's colours and answers no question
    // about them; most others show xterm's, or near them.
    BasicColours colours = environment.term.starts_with("linux") ? kVgaBasicColours : kXtermBasicColours;
    for (std::size_t number = 0; number < colours.size(); ++number) {
        if (answers.basicColours[number]) colours[number] = *answers.basicColours[number];
    }
    return colours;
}

TerminalLook chooseLook(const TerminalEnvironment& environment, const TerminfoTraits& terminfo,
                        const TerminalAnswers& answers) {
    return {chooseColourDepth(environment, terminfo, answers), chooseGlyphCharacters(environment, answers),
            chooseBasicColours(environment, answers)};
}

}  // namespace glow
