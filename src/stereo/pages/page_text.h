// Numbers and strings as PDF and PostScript write them (the two share their
// syntax for both).
#pragma once

#include <cstddef>
#include <string>

#include "stereo/raster_encoder.h"

namespace px::stereo::pages {

// A number with at most `decimals` digits after the point and no trailing
// zeros: 12.5, 0, 841.8898.
std::string Num(double v, int decimals = 4);

// A string literal: brackets and backslashes escaped, every byte outside
// printable ASCII as an octal escape, so the file stays 7-bit. A long one
// goes on over lines of at most lineLength characters (a backslash before
// a line end, which the string does not hold).
std::string StringLiteral(const std::string& bytes, std::size_t lineLength = 200);

// The colour space of a picture's image: /DeviceGray, /DeviceRGB, or for a
// palette picture [/Indexed /DeviceRGB n <palette in hex>], the hex string
// broken into lines of 64 digits.
std::string ColourSpace(const RasterInfo& info);

}  // namespace px::stereo::pages
