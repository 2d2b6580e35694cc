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
// Pure: the decoder never waits. A lone ESC could be the start of a sequence,
// so it stays undecided until more bytes come or the caller says that the
// pause after it has run out (expire).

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

    // Whether the bytes so far leave a key press undecided (a lone ESC, a
    // sequence or a UTF-8 character cut short).
    bool waiting() const { return state_ != State::ground; }

    // No byte came in time: the undecided bytes are taken as they stand (a
    // lone ESC is the Escape key; the rest of an unfinished sequence gives
    // nothing).
    void expire(std::vector<KeyText>& keys);

private:
    enum class State { ground, escape, twoEscapes, csi, ss3, linuxFunctionKey, utf8 };
    static constexpr int kMaxParameters = 4;

    void take(std::uint8_t byte, std::vector<KeyText>& keys);
    void inGround(std::uint8_t byte, std::vector<KeyText>& keys);
    void afterEscape(std::uint8_t byte, std::vector<KeyText>& keys);
    void afterTwoEscapes(std::uint8_t byte, std::vector<KeyText>& keys);
    void inCsi(std::uint8_t byte, std::vector<KeyText>& keys);
    void inSs3(std::uint8_t byte, std::vector<KeyText>& keys);
    void inLinuxFunctionKey(std::uint8_t byte, std::vector<KeyText>& keys);
    void inUtf8(std::uint8_t byte, std::vector<KeyText>& keys);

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
};

}  // namespace glow
