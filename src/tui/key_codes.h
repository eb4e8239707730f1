// One-byte key codes: characters as typed, extended keys as 128 + scan code,
// and the mouse turned into movement and button codes.
#pragma once

#include <cstdint>

namespace px {

inline constexpr uint8_t KeyEnter = 13;
inline constexpr uint8_t KeyEsc = 27;
inline constexpr uint8_t KeySpace = 32;

inline constexpr uint8_t MouseUp = 128;
inline constexpr uint8_t MouseDown = 129;
inline constexpr uint8_t MouseLeft = 130;
inline constexpr uint8_t MouseRight = 131;
inline constexpr uint8_t MouseRightButton = 132;
inline constexpr uint8_t MouseLeftButton = 133;

// After a button code, callers wait for the button's release.
inline constexpr bool IsMouseButton(uint8_t code) { return code == MouseRightButton || code == MouseLeftButton; }

inline constexpr uint8_t KeyF1 = 187;
inline constexpr uint8_t KeyF10 = 196;
inline constexpr uint8_t KeyHome = 199;
inline constexpr uint8_t KeyUp = 200;
inline constexpr uint8_t KeyPgUp = 201;
inline constexpr uint8_t KeyLeft = 203;
inline constexpr uint8_t KeyRight = 205;
inline constexpr uint8_t KeyEnd = 207;
inline constexpr uint8_t KeyDown = 208;
inline constexpr uint8_t KeyPgDn = 209;

}  // namespace px
