#pragma once

// Key texts, what the program reads from pollKey: empty (no key), one byte
// (a character code) or two bytes (NUL and the scan code of an extended
// key). How a host's presses become key texts is in pc_keyboard.h (the
// PC's table), us_layout.h (other layouts) and keyboard_rules.h (one press).

#include <cstdint>
#include <string>
#include <string_view>

namespace glow {

using KeyText = std::string;

KeyText characterKey(std::uint8_t code);
KeyText extendedKey(std::uint8_t scanCode);

// Every byte from 'a' to 'z' becomes 'A' to 'Z'; all others, the NUL and the
// second byte of an extended key included, are handled the same way.
KeyText toUpper(std::string_view text);

// Whether an extended key with this scan code gives a key text; the others
// are taken from the queue and give none.
bool isReportedScanCode(std::uint8_t scanCode);
// Whether `text` reaches the program: not an extended key the PC keyboard
// does not report (Platform::pollKey takes those without a text).
bool isReportedKey(std::string_view text);

// Scan codes of the extended keys, as the PC keyboard gives them.
namespace scan {
inline constexpr std::uint8_t kCtrl2 = 0x03;
inline constexpr std::uint8_t kShiftTab = 0x0f;
inline constexpr std::uint8_t kF1 = 0x3b;  // F1..F10 are 3Bh..44h
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4b;
inline constexpr std::uint8_t kRight = 0x4d;
inline constexpr std::uint8_t kEnd = 0x4f;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52;
inline constexpr std::uint8_t kDel = 0x53;
inline constexpr std::uint8_t kShiftF1 = 0x54;  // Shift+F1..F10 are 54h..5Dh
inline constexpr std::uint8_t kCtrlF1 = 0x5e;   // Ctrl+F1..F10 are 5Eh..67h
inline constexpr std::uint8_t kAltF1 = 0x68;    // Alt+F1..F10 are 68h..71h
inline constexpr std::uint8_t kCtrlPrtSc = 0x72;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPgDn = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kAlt1 = 0x78;  // Alt+1..9, 0, -, = are 78h..83h
inline constexpr std::uint8_t kCtrlPgUp = 0x84;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kShiftF12 = 0x88;
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kCtrlF12 = 0x8a;
inline constexpr std::uint8_t kAltF11 = 0x8b;
inline constexpr std::uint8_t kAltF12 = 0x8c;
}  // namespace scan

}  // namespace glow
