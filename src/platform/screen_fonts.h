// The screen fonts: 8 x 8 glyphs (the graphics library's text) and 8 x 16
// glyphs (the VGA text screen), one for each of the 256 code page 437
// characters. Each glyph row is one byte, the leftmost pixel in bit 7. The
// tables are converted from the system's console fonts when the program is
// built.
#pragma once

#include <cstdint>

namespace px {

inline constexpr int Glyph8x8Rows = 8;
inline constexpr int Glyph8x16Rows = 16;

// The 8 rows of a character's 8 x 8 glyph.
const uint8_t* Glyph8x8(uint8_t ch);
// The 16 rows of a character's 8 x 16 glyph.
const uint8_t* Glyph8x16(uint8_t ch);

}  // namespace px
