// The values a pattern gives the free pixels of one row.
#pragma once

#include <cstdint>

#include "stereo/pattern.h"
#include "stereo/row_random.h"

namespace px::stereo {

// The pattern's values for the columns of output row y (width of them):
// grey 0..255 replicated into the three bytes for Dots and Grey, 0xRRGGBB
// for Palette and Texture. Random patterns draw one value a column from rng.
void PatternRow(const Pattern& p, int y, int width, RowRandom& rng, uint32_t* values);

}  // namespace px::stereo
