// The strip of convergence marks above a picture.
#pragma once

#include <cstdint>
#include <vector>

#include "stereo/stereogram.h"

namespace px::stereo {

// GuideRows(s) rows of the picture's width in the raster's format (for
// Indexed, the palette's black and white, which it holds).
std::vector<uint8_t> GuidePixels(const StereogramSettings& s, const RasterInfo& raster);

}  // namespace px::stereo
