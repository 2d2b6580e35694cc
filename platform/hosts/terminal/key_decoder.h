#pragma once

// Turns the bytes a terminal sends for key presses into key texts.
//
// Understands: UTF-8 characters (typed as their code page 437 code, or as
// nothing when the code page lacks them); control characters (Enter 13, Tab 9,
// Backspace as DEL or BS gives 8, NUL gives Ctrl+2); Alt with a character as
// an ESC prefix; the cursor and editing keys, the keypad's 5 and F1..F12 with
// their Shift, Ctrl and Alt forms as xterm, VT220, rxvt and the Linux console
// send them; xterm's modifyOtherKeys form and the kitty keyboard protocol's
// CSI u form. Keys give the PC's codes of platform/keys.h, also those the
// program is not given (Alt with an arrow, Ctrl with Up, Alt with Escape...:
// Platform::pollKey drops them). An unknown or broken sequence and invalid
// UTF-8 give nothing, and whatever follows them is decoded afresh.
//
// A bracketed paste (between CSI 200 ~ and CSI 201 ~) gives no keys at all:
// pasted text is never typed in as commands. Answers to the host's queries
// that come late are no keys either (expectAnswers).
//
// Pure: the decoder never waits. A lone ESC could be the start of a sequence,
// so it stays undecided until more bytes come or the caller says that the
// pause after it has run out (expire). A sequence whose start (ESC [) came
// is never cut off by a pause: what comes later finishes it, so that none of
// its bytes, nor the paste it may begin, is taken for keys.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/utf8.h"

namespace glow {

class KeyDecoder {
public:
    // Decodes `bytes`, appending the key text of every key press they finish.
    void feed(std::string_view bytes, std::vector<KeyText>& keys);

    // Whether a pause would decide what the bytes so far are (a lone ESC,
    // ESC ESC, ESC O).
    bool waiting() const;

    // No byte came in time: a lone ESC is the Escape key, ESC O is Alt+O,
    // ESC ESC is Alt+Escape. Anything else stays as it is.
    void expire(std::vector<KeyText>& keys);

    // Inside a bracketed paste, whose end has not come yet.
    bool pasting() const { return state_ == State::paste; }
    // The paste's end never came (the terminal lost it): the bytes from now
    // on are keys again.
    void endPaste() { state_ = State::ground; }

    // Answers to the start-up queries may still come: up to `cursorReports`
    // cursor position reports, device control strings, and last the device
    // attributes, after which ESC P is Alt+P again.
    void expectAnswers(int cursorReports);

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
        controlStringEscape
    };
    static constexpr int kMaxParameters = 4;

    void take(std::uint8_t byte, std::vector<KeyText>& keys);
    void inGround(std::uint8_t byte, std::vector<KeyText>& keys);
    void afterEscape(std::uint8_t byte, std::vector<KeyText>& keys);
    void afterTwoEscapes(std::uint8_t byte, std::vector<KeyText>& keys);
    void inCsi(std::uint8_t byte, std::vector<KeyText>& keys);
    void inSs3(std::uint8_t byte, std::vector<KeyText>& keys);
    void inLinuxFunctionKey(std::uint8_t byte, std::vector<KeyText>& keys);
    void inUtf8(std::uint8_t byte, std::vector<KeyText>& keys);
    void inPaste(std::uint8_t byte);
    void inControlString(std::uint8_t byte, std::vector<KeyText>& keys);

    void startSequence(State state);
    void startUtf8(std::uint8_t lead);
    void finishCsi(std::uint8_t final, std::vector<KeyText>& keys);
    void finishSs3(std::uint8_t final, std::vector<KeyText>& keys);
    int parameter(int index, int absent) const;
    // Drops the undecided bytes and decodes `byte` afresh.
    void abandon(std::uint8_t byte, std::vector<KeyText>& keys);
    void emit(KeyText text, std::vector<KeyText>& keys);

    State state_ = State::ground;
    bool altPrefix_ = false;  // an ESC came before this sequence or character

    // The sequence being read: numeric parameters (the first part of each,
    // kitty's sub-parameters after ':' are skipped), a private marker.
    std::array<int, kMaxParameters> parameters_{};
    int parameterCount_ = 0;
    bool inSubParameter_ = false;
    bool malformed_ = false;
    std::uint8_t privateMarker_ = 0;

    // The UTF-8 character being read.
    Utf8Decoder utf8_;

    // How much of the paste's end marker came so far.
    std::size_t pasteEndMatched_ = 0;

    // Answers still to come.
    bool answersExpected_ = false;
    int cursorReportsExpected_ = 0;
};

}  // namespace glow
