#pragma once

// Turns the bytes a terminal sends into key texts, and into the replies to
// the host's start-up queries that come among them: one tokenizer for both,
// so that a key typed while the terminal answers is never taken for part of
// an answer, nor an answer for keys.
//
// Understands: UTF-8 characters (typed as their code page 437 code, or as
// nothing when the code page lacks them); control characters (Enter 13, Tab 9,
// Backspace as DEL or BS gives 8, NUL gives Ctrl+2); Alt with a character as
// an ESC prefix; the cursor and editing keys, the keypad's 5 and F1..F12 with
// their Shift, Ctrl and Alt forms as xterm, VT220, rxvt and the Linux console
// send them; xterm's modifyOtherKeys form and the kitty keyboard protocol's
// CSI u form. Keys give the PC's codes of platform/keyboard/keys.h, also those the
// program is not given (Alt with an arrow, Ctrl with Up, Alt with Escape...:
// Platform::pollKey drops them). An unknown or broken sequence and invalid
// UTF-8 give nothing, and whatever follows them is decoded afresh.
//
// Replies: cursor position reports (only as many as the queries asked for:
// else CSI 1 ; 2 R is Shift+F3), device control strings (while answers are
// expected: else ESC P is Alt+Shift+P), operating system commands (the
// colours a terminal shows), the state of a mode (DECRPM), the primary
// device attributes, the last answer, and the kitty keyboard protocol's
// flags. The other strings a terminal sends, whenever it does (APC, PM and
// SOS: ESC _, ESC ^, ESC X), are taken whole and give nothing, as are
// operating system commands too long for an answer. A bracketed paste
// (between CSI 200 ~ and CSI 201 ~) gives nothing at all: pasted text is
// never typed in as commands. Mouse reports give no keys either, in any
// encoding: the old one (CSI M and three bytes), urxvt's (CSI b ; x ; y M)
// and the SGR one (CSI < b ; x ; y M or m), which comes out as a
// MouseReport.
//
// What gives no key is named, with its bytes and the reason, for the key
// probe.
//
// A string ends with ST (ESC \) or BEL; an ESC that starts anything else
// ends it too and starts that. One longer than kLongestString bytes is
// given up, and what follows is decoded afresh, so that a string whose end
// was lost cannot take the keys typed after it. The 8-bit C1 forms are no
// strings here: the bytes are UTF-8, where 80..9F only continue characters.
//
// Pure: the decoder never waits. A lone ESC could be the start of a sequence,
// so it stays undecided until more bytes come or the caller says that the
// pause after it has run out (expire); so does the start of a string with
// nothing after it (ESC ] could be Alt+]). A sequence whose start (ESC [)
// came, or a string with a byte of its own, is never cut off by a pause:
// what comes later finishes it, so that none of its bytes, nor the paste it
// may begin, is taken for keys. Where the pause made a lone ESC the Escape
// key, the caller may say that the rest of that key may still come
// (dropEscapeTail): the next key's bytes then give nothing, unless they
// begin with an ESC of their own.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/keyboard/keys.h"
#include "platform/text/utf8.h"

namespace glow {

// CSI row ; column R
struct CursorPositionReport {
    int row = 0;
    int column = 0;
};
// ESC P body ESC \, of at most kMaxBody bytes (a longer one is dropped).
struct ControlStringReply {
    static constexpr std::size_t kMaxBody = 256;
    std::string body;
};
// ESC ] body ST or BEL, of at most ControlStringReply::kMaxBody bytes.
struct OperatingSystemCommandReply {
    std::string body;
};
// CSI ? ... c
struct DeviceAttributesReply {};
// CSI ? flags u: the kitty keyboard protocol's enhancements in force.
struct KeyboardFlagsReply {
    int flags = 0;
};
// CSI ? mode ; state $ y: whether a private mode is set (DECRPM).
struct ModeReply {
    enum State { unknown = 0, set = 1, reset = 2, alwaysSet = 3, alwaysReset = 4 };
    int mode = 0;
    int state = unknown;
};
using TerminalReply = std::variant<CursorPositionReport, ControlStringReply, OperatingSystemCommandReply,
                                   DeviceAttributesReply, KeyboardFlagsReply, ModeReply>;

// CSI < button ; x ; y M (a press or a motion) or m (a release): a mouse
// report in the SGR encoding, as the terminal sent it. x and y count from 1,
// in cells, or in pixels where the terminal was asked for those.
struct MouseReport {
    int button = 0;  // the terminal's button code: button, modifiers, motion
    int x = 0;
    int y = 0;
    bool released = false;
    std::size_t afterKeys = 0;  // how many of the keys decoded with it came before it
};

// Why some bytes gave no key.
enum class DropReason {
    notInCodePage,  // a character code page 437 lacks
    noPcKey,        // a key or combination the PC keyboard lacks, or no key at all
    broken,         // a sequence or character cut short, or malformed
    paste,          // pasted text
    mouseReport,    // a mouse report of an older encoding
    escapeTail,     // the rest of a key whose ESC already counted as Escape
    controlString,  // a control string that answers nothing asked
};
// The reason in words, for the user.
std::string_view dropReasonText(DropReason reason);

struct DroppedInput {
    static constexpr std::size_t kMaxBytesKept = 32;
    std::string bytes;  // the first kMaxBytesKept of them
    std::size_t length = 0;
    DropReason reason = DropReason::noPcKey;
    std::size_t afterKeys = 0;  // how many of the keys decoded with it came before it
};

// What some bytes finished, in the order they came.
struct DecodedInput {
    std::vector<KeyText> keys;
    std::vector<TerminalReply> replies;
    std::vector<MouseReport> mouse;
    std::vector<DroppedInput> dropped;
};

class KeyDecoder {
public:
    // Decodes `bytes`, appending the key text of every key press they finish
    // and every reply.
    void feed(std::string_view bytes, DecodedInput& decoded);

    // The longest string that is taken whole.
    static constexpr std::size_t kLongestString = 4096;

    // Whether a pause would decide what the bytes so far are (a lone ESC,
    // ESC ESC, ESC O, the start of a string).
    bool waiting() const;

    // Whether the bytes so far are a lone ESC.
    bool escapeAlone() const { return state_ == State::escape; }

    // No byte came in time: a lone ESC is the Escape key, ESC O is Alt+O,
    // ESC ESC is Alt+Escape, ESC ] is Alt+] (and the other starts of
    // strings likewise). Anything else stays as it is.
    void expire(DecodedInput& decoded);

    // The rest of the key whose ESC the last expire took for Escape may
    // still come: the next key's bytes give nothing, unless they begin
    // with an ESC. Until endEscapeTail, or the end of that key.
    void dropEscapeTail() { droppingEscapeTail_ = true; }
    void endEscapeTail() {
        if (state_ == State::ground) droppingEscapeTail_ = false;
    }
    bool droppingEscapeTail() const { return droppingEscapeTail_; }

    // Inside a bracketed paste, whose end has not come yet.
    bool pasting() const { return state_ == State::paste; }
    // The paste's end never came (the terminal lost it): the bytes from now
    // on are keys again.
    void endPaste() { state_ = State::ground; }

    // Answers to the start-up queries will come: up to `cursorReports`
    // cursor position reports, device control strings, and last the device
    // attributes, after which ESC P is Alt+Shift+P again.
    void expectAnswers(int cursorReports);
    bool answersExpected() const { return answersExpected_; }

private:
    enum class State {
        ground,
        escape,
        twoEscapes,
        csi,
        ss3,
        linuxFunctionKey,
        utf8,
        paste,
        controlString,
        controlStringEscape,
        oldMouseReport
    };
    static constexpr int kMaxParameters = 4;

    void take(std::uint8_t byte, DecodedInput& decoded);
    void inGround(std::uint8_t byte, DecodedInput& decoded);
    void afterEscape(std::uint8_t byte, DecodedInput& decoded);
    void afterTwoEscapes(std::uint8_t byte, DecodedInput& decoded);
    void inCsi(std::uint8_t byte, DecodedInput& decoded);
    void inSs3(std::uint8_t byte, DecodedInput& decoded);
    void inLinuxFunctionKey(std::uint8_t byte, DecodedInput& decoded);
    void inUtf8(std::uint8_t byte, DecodedInput& decoded);
    void inPaste(std::uint8_t byte, DecodedInput& decoded);
    void inControlString(std::uint8_t byte, DecodedInput& decoded);
    void startString(std::uint8_t introducer);

    void startSequence(State state);
    void startUtf8(std::uint8_t lead, DecodedInput& decoded);
    void finishCsi(std::uint8_t final, DecodedInput& decoded);
    void finishSs3(std::uint8_t final, DecodedInput& decoded);
    int parameter(int index, int absent) const;
    // Drops the undecided bytes and decodes `byte` afresh.
    void abandon(std::uint8_t byte, DecodedInput& decoded, DropReason reason = DropReason::broken);
    // A key; an empty text is no key, for `reason`.
    void emit(KeyText text, DecodedInput& decoded, DropReason reason = DropReason::noPcKey);
    void emitCharacter(char32_t character, int modifiers, DecodedInput& decoded);
    // The bytes of the token so far give no key.
    void drop(DropReason reason, DecodedInput& decoded);

    State state_ = State::ground;
    bool altPrefix_ = false;  // an ESC came before this sequence or character

    // The sequence being read: numeric parameters (the first part of each,
    // kitty's sub-parameters after ':' are skipped), a private marker.
    std::array<int, kMaxParameters> parameters_{};
    int parameterCount_ = 0;
    bool inSubParameter_ = false;
    bool malformed_ = false;
    std::uint8_t privateMarker_ = 0;
    std::uint8_t intermediate_ = 0;  // '$' of a mode report

    // The UTF-8 character being read.
    Utf8Decoder utf8_;

    // The string being read: the byte after the ESC that began it (P for a
    // device control string), how long it is so far, and a device control
    // string's body.
    std::uint8_t stringIntroducer_ = 0;
    std::size_t stringLength_ = 0;
    std::string controlString_;

    // How much of the paste's end marker came so far.
    std::size_t pasteEndMatched_ = 0;

    // The bytes of an old-style mouse report still to come.
    int mouseBytesLeft_ = 0;

    // The bytes of the key or reply being read, to name them where they
    // give nothing: the first DroppedInput::kMaxBytesKept, and how many.
    std::string token_;
    std::size_t tokenLength_ = 0;

    bool droppingEscapeTail_ = false;

    // Answers still to come.
    bool answersExpected_ = false;
    int cursorReportsExpected_ = 0;
};

}  // namespace glow
