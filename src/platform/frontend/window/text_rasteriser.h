// Draws the 80 x 25 text screen as a VGA shows it: 8 x 16 glyphs, 640 x 400
// pixels, attribute bit 7 blinking the foreground over background 0..7.
#pragma once

#include <cstdint>

#include "platform/text_screen.h"

namespace px {

inline constexpr int TextPixelsWide = 640;
inline constexpr int TextPixelsHigh = 400;

// The VGA blinks at about 1.875 Hz: each phase lasts 267 ms.
inline constexpr int BlinkPhaseMs = 267;

// Whether any cell on the screen blinks (then the picture changes by itself).
bool ScreenHasBlink(const TextScreen& screen);

// The whole screen as 640 x 400 palette indices.
void RasteriseText(const TextScreen& screen, bool blinkVisible, uint8_t* out);

}  // namespace px
