// The tool's pictures: depth scaled to the format's 64 levels, and PNGs
// written always through a temporary file beside the target that is renamed into
// place, so a failed write leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "image_input/grey_image.h"
#include "platform/graphics.h"

namespace px::rlekit {

// Area-averaged resampling to width x height depth samples, white = 63.
std::vector<uint8_t> ResampleToDepth(const image::GreyImage& image, int width, int height);

// Where an image lies in a picture's depth grid of gridWidth x gridHeight
// samples, each covering hRepeat x vRepeat of the picture's 512 x 512: the
// largest box with the image's shape, centred. The rest is the far plane.
// An image of 512 / n x 512 pixels (n a power of two), the shape `rlekit
// decode` writes, is a picture's own depth and fills the grid.
struct GridBox {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool Whole(int gridWidth, int gridHeight) const { return Width == gridWidth && Height == gridHeight; }
};
GridBox FitImage(int imageWidth, int imageHeight, int hRepeat, int vRepeat);

// The depth grid with the image resampled into box and depth 0 around it.
std::vector<uint8_t> DepthInBox(const image::GreyImage& image, int gridWidth, int gridHeight, const GridBox& box);

// Depth 0..63 as the 8-bit grey level that reads back as the same depth.
inline uint8_t DepthToGrey(uint8_t depth) { return static_cast<uint8_t>((depth * 255 + 31) / 63); }

bool WriteGreyPng(const std::string& path, int width, int height, const std::vector<uint8_t>& grey,
                  std::string& error);

// The program's 640 x 480 graphics screen as its palette PNG (screen_png.h),
// compressed for keeping. name says whether the user gave the path (see
// files::OutputFile).
bool WriteScreenPng(const std::string& path, const Graphics::Framebuffer& screen, std::string& error,
                    files::OutputName name = files::OutputName::Given);

}  // namespace px::rlekit
