// The depth readers every command carries: plain grey PNG (inflated in one
// call by libdeflate) and PGM/PPM, with the size checks from the header.
// They need neither libpng nor libjpeg, so a command that reads the usual
// depth map loads neither; other PNGs and JPEGs are left to ReadGreyImage.
#pragma once

#include <string>

#include "image_input/grey_image.h"

namespace px::image {

enum class QuickRead {
  Done,    // image holds the picture
  Failed,  // error says why (a file that cannot be read, a size refused from its header)
  Other,   // a PNG of another kind or a JPEG: for the full readers
};

// Reads a plain grey PNG or a PGM/PPM as ReadGreyImage does. A file that is
// none of the three kinds is Failed; a declared size beyond the limits is
// Failed before the pixels are read, whatever the kind.
QuickRead ReadQuickGreyImage(const std::string& path, GreyImage& image, std::string& error,
                             NarrowSamples narrow = NarrowSamples::Widen);

// "cannot read 'X': too large: W x H, at most ..."
std::string TooLargeMessage(const std::string& path, long width, long height);

}  // namespace px::image
