#include "platform/hosts/terminal/terminal_traits.h"

#include "platform/hosts/posix/environment_variable.h"

namespace glow {
namespace {

bool namesUtf8(std::string locale) {
    for (char& c : locale) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return locale.find("utf-8") != std::string::npos || locale.find("utf8") != std::string::npos;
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
    environment.terminfoPlaces = TerminfoPlaces::ofThisProcess();
    return environment;
}

std::optional<std::string> whyTerminalUnusable(const TerminalEnvironment& environment,
                                               const TerminfoTraits& terminfo) {
    // A TERM that terminfo does not know may still be a terminal of today
    // (over SSH, say): only a terminal known to lack it is turned away.
    if (environment.term == "dumb" || (terminfo.known && !terminfo.positionsCursor))
        return "the terminal (TERM=" + environment.term + ") cannot place the cursor";
    return std::nullopt;
}

ColourDepth chooseColourDepth(const TerminalEnvironment& environment, const TerminfoTraits& terminfo,
                              const TerminalAnswers& answers) {
    // GNU screen 4 shows no 24-bit colour whatever COLORTERM it inherited,
    // unless tmux runs inside it (tmux names its terminal "tmux...").
    if (environment.inScreen && !(environment.inTmux && environment.term.starts_with("tmux")))
        return ColourDepth::xterm256;
    if (answers.keepsDirectColour)
        return *answers.keepsDirectColour ? ColourDepth::trueColour : ColourDepth::xterm256;
    // tmux takes 24-bit colour and passes on what the outer terminal shows.
    if (environment.inTmux || terminfo.directColour) return ColourDepth::trueColour;
    if (environment.colorterm == "truecolor" || environment.colorterm == "24bit")
        return ColourDepth::trueColour;
    return ColourDepth::xterm256;
}

GlyphCharacters chooseGlyphCharacters(const TerminalEnvironment& environment,
                                      const TerminalAnswers& answers) {
    // The probe is two characters that a UTF-8 terminal draws one column
    // wide each unless it draws ambiguous widths double; other encodings
    // show their bytes as three characters or more.
    if (answers.probeColumns)
        return *answers.probeColumns == 2 ? GlyphCharacters::unicode : GlyphCharacters::ascii;
    return namesUtf8(environment.localeCType) ? GlyphCharacters::unicode : GlyphCharacters::ascii;
}

}  // namespace glow
