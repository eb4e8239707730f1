// Reading grey-scale depth images: PNG, PGM/PPM and JPEG, by their first
// bytes, whatever the file is called.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stereo/sample_buffer.h"

namespace px::image {

// The largest image taken in: 16384 dots a side (an A3 depth map at 600
// DPI is 7016 x 9921, an A1 one at 300 DPI 7016 x 9933).
inline constexpr long MaxImageSide = 16384;
inline constexpr long MaxImagePixels = MaxImageSide * MaxImageSide;
// An interlaced PNG is gathered whole before it can be read: it may hold at
// most 16.7 million pixels (4096 x 4096).
inline constexpr long MaxInterlacedPixels = 1L << 24;

// Brightness per pixel, 0 black .. Max white, at the bits of the file: 8 or
// 16-bit grey keep their samples (Max 255 or 65535, a PGM its own maxval);
// colour, or grey with transparency, becomes 16-bit luminance. The samples
// are in Level, two bytes each, or, when the reader was asked to keep 8-bit
// samples narrow, in Bytes (and Level is empty).
struct GreyImage {
  int Width = 0;
  int Height = 0;
  uint16_t Max = 65535;
  std::vector<uint16_t> Level;
  stereo::ByteSamples Bytes;

  // Pixel i as 0..1.
  float At(std::size_t i) const {
    return static_cast<float>(Bytes.empty() ? Level[i] : Bytes[i]) / static_cast<float>(Max);
  }
};

// How a reader stores 8-bit grey samples: widened into Level (what most
// callers read), or one byte each in Bytes, half the memory for a large map.
enum class NarrowSamples { Widen, Keep };

// Reads a PNG (any bit depth or colour type; colour becomes luminance,
// transparency is laid over black), a PGM/PPM (P2, P3, P5, P6; 8 or 16 bits)
// or a JPEG (grey or colour, by luminance; turned upright by its EXIF
// orientation). A declared size beyond the limits is refused from the
// header, before the pixels are read. False with a message that names the
// file.
bool ReadGreyImage(const std::string& path, GreyImage& image, std::string& error,
                   NarrowSamples narrow = NarrowSamples::Widen);

}  // namespace px::image
