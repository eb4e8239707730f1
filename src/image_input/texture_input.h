// Reading a texture for `rlekit stereogram --texture`: a full-colour
// picture, transparency laid over white paper.
#pragma once

#include <string>

#include "stereo/pattern.h"

namespace px::image {

// Reads a PNG (any kind), a PGM/PPM or a JPEG (grey or colour, turned
// upright by its EXIF orientation): every kind a depth map may be. A size
// above 16384 a side or 16.7 million pixels (64 MB at four bytes a pixel) is
// refused from the header, before the pixels are read.
bool ReadTexture(const std::string& path, stereo::ColourTexture& texture, std::string& error);

}  // namespace px::image
