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

// Whether the bytes start as a JPEG file does (inline: the readers that need
// no libjpeg ask it too).
inline bool LooksLikeJpeg(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// 8-bit samples, rows top to bottom, Channels to a pixel (1 grey, 3 RGB).
struct JpegPixels {
  int Width = 0;
  int Height = 0;
  int Channels = 0;
  std::vector<uint8_t> Samples;
};

// Decodes a grey, YCbCr or RGB JPEG into channels (1 or 3) a pixel; a
// colour picture read as grey gives its luminance. A picture whose EXIF
// orientation says it is stored turned or mirrored (as cameras and phones
// store them) comes out upright. A size in the header above
// maxSide on either side or above maxPixels is refused before any pixel is
// decoded; so is damaged data (a cut-off file, a corrupt stream), which the
// library would otherwise fill in with grey, and a progressive file with an
// absurd number of scans. Messages name the file.
bool DecodeJpeg(files::InputFile& file, int channels, long maxSide, long maxPixels, JpegPixels& pixels,
                std::string& error);
// The same from bytes in memory; path is for the messages.
bool DecodeJpeg(const std::vector<uint8_t>& bytes, const std::string& path, int channels, long maxSide,
                long maxPixels, JpegPixels& pixels, std::string& error);

// The orientation an APP1 segment's EXIF block records, 1 (upright, also
// for a segment without one) to 8.
int ExifOrientation(const uint8_t* app1, std::size_t size);

// The pixels turned as EXIF orientation 1..8 asks, to stand upright.
void TurnUpright(JpegPixels& pixels, int orientation);

// A JPEG as 8-bit brightness (luminance for colour).
bool ReadJpegGrey(files::InputFile& file, long maxSide, long maxPixels, GreyImage& image, std::string& error);

}  // namespace px::image
