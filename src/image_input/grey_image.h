// Reading grey-scale depth images: PNG, PGM/PPM and JPEG, by their first
// bytes, whatever the file is called.
#pragma once

#include <string>
#include <vector>

namespace px::image {

// Brightness per pixel, 0 black .. 1 white.
struct GreyImage {
  int Width = 0;
  int Height = 0;
  std::vector<float> Level;
};

// Reads a PNG (any bit depth or colour type; colour becomes luminance,
// transparency is laid over black), a PGM/PPM (P2, P3, P5, P6; 8 or 16 bits)
// or a JPEG (grey or colour, by luminance). A declared size beyond the
// limits is refused from the header, before the pixels are read. False with
// a message that names the file.
bool ReadGreyImage(const std::string& path, GreyImage& image, std::string& error);

}  // namespace px::image
