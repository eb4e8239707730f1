// Reading PGM and PPM images (P2, P3, P5, P6; 8 or 16 bits) as a stream
// from the file, as depth maps and as textures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/input_file.h"
#include "image_input/grey_image.h"

namespace px::image {

// Brightness: a PGM keeps its samples and maxval, a PPM becomes 16-bit
// luminance. kind is the digit after the 'P' (2, 3, 5 or 6). A size above
// maxSide on a side or maxPixels is refused from the header, and so is a
// file too short for its size, before memory is taken. Grey of maxval 255
// or less goes to image.Bytes when narrow says Keep.
bool ReadPnmGrey(files::InputFile& file, char kind, long maxSide, long maxPixels, NarrowSamples narrow,
                 GreyImage& image, std::string& error);

// 0xRRGGBB a pixel, scaled to 8 bits (a PGM's grey in all three), with the
// same checks.
bool ReadPnmRgb(files::InputFile& file, char kind, long maxSide, long maxPixels, int& width, int& height,
                std::vector<uint32_t>& rgb, std::string& error);

}  // namespace px::image
