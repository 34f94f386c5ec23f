// The codes of the keys the console layer acts on. A key that gives a
// character is its character code; a key that gives none is extended: the
// key reader gives 0, then the key's code in the PC keyboard's extended set.
// Every platform maps its keyboard onto these.
#pragma once

#include <cstdint>

namespace key_code {
inline constexpr std::uint8_t BACKSPACE = 8;
inline constexpr std::uint8_t ENTER = 13;
inline constexpr std::uint8_t CTRL_S = 19;
inline constexpr std::uint8_t CTRL_Y = 25;
inline constexpr std::uint8_t CTRL_Z = 26;
inline constexpr std::uint8_t ESC = 27;
} // namespace key_code

namespace extended_key_code {
inline constexpr std::uint8_t CTRL_AT = 3; // Ctrl+2 or Ctrl+Space: a key with no character
inline constexpr std::uint8_t KEYPAD_SLASH = 53;
inline constexpr std::uint8_t F1 = 59; // F1 to F10 are 59 to 68
inline constexpr std::uint8_t F6 = 64;
inline constexpr std::uint8_t HOME = 71;
inline constexpr std::uint8_t UP = 72;
inline constexpr std::uint8_t PAGE_UP = 73;
inline constexpr std::uint8_t LEFT = 75;
inline constexpr std::uint8_t KEYPAD_CENTRE = 76; // the keypad's 5 with Num Lock off
inline constexpr std::uint8_t RIGHT = 77;
inline constexpr std::uint8_t END = 79;
inline constexpr std::uint8_t DOWN = 80;
inline constexpr std::uint8_t PAGE_DOWN = 81;
inline constexpr std::uint8_t INSERT = 82;
inline constexpr std::uint8_t DEL = 83; // the Delete key
inline constexpr std::uint8_t F11 = 133;
inline constexpr std::uint8_t F12 = 134;
} // namespace extended_key_code
