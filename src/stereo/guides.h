// The strip of convergence marks above a picture.
#pragma once

#include <cstdint>
#include <vector>

#include "stereo/stereogram.h"

namespace px::stereo {

// GuideRows(s) rows of the picture's width in the format.
std::vector<uint8_t> GuidePixels(const StereogramSettings& s, PixelFormat format);

}  // namespace px::stereo
