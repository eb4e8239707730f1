// Reading JPEG images (through libjpeg-turbo) as depth maps and textures,
// decoded as a stream from the file: memory follows the size the image
// declares, never the file's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/input_file.h"
#include "image_input/grey_image.h"

namespace px::image {

// Whether the bytes start as a JPEG file does.
bool LooksLikeJpeg(const std::vector<uint8_t>& bytes);

// 8-bit samples, rows top to bottom, Channels to a pixel (1 grey, 3 RGB).
struct JpegPixels {
  int Width = 0;
  int Height = 0;
  int Channels = 0;
  std::vector<uint8_t> Samples;
};

// Decodes a grey, YCbCr or RGB JPEG into channels (1 or 3) a pixel; a
// colour picture read as grey gives its luminance. A size in the header above
// maxSide on either side or above maxPixels is refused before any pixel is
// decoded; so is damaged data (a cut-off file, a corrupt stream), which the
// library would otherwise fill in with grey, and a progressive file with an
// absurd number of scans. Messages name the file.
bool DecodeJpeg(files::InputFile& file, int channels, long maxSide, long maxPixels, JpegPixels& pixels,
                std::string& error);
// The same from bytes in memory; path is for the messages.
bool DecodeJpeg(const std::vector<uint8_t>& bytes, const std::string& path, int channels, long maxSide,
                long maxPixels, JpegPixels& pixels, std::string& error);

// A JPEG as brightness 0..1 (luminance for colour).
bool ReadJpegGrey(files::InputFile& file, long maxSide, long maxPixels, GreyImage& image, std::string& error);

}  // namespace px::image
