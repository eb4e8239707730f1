// A finished picture in memory, ready to be put on a page: its size in
// pixels, its resolution and its pixel format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace px::stereo::pages {

enum class PixelFormat {
  Bilevel,  // 1 bit a pixel, packed from the most significant bit, 1 = white
  Grey8,    // 1 byte a pixel, 0 = black
  Rgb8,     // 3 bytes a pixel: red, green, blue
};

struct Raster {
  int Width = 0;
  int Height = 0;
  double Dpi = 0;  // dots per inch, the same across and down
  PixelFormat Format = PixelFormat::Bilevel;
  // Rows top to bottom, each Stride() bytes; a bilevel row ends on a whole
  // byte, the unused low bits of its last byte are ignored.
  std::vector<uint8_t> Pixels;

  std::size_t Stride() const {
    const auto w = static_cast<std::size_t>(Width > 0 ? Width : 0);
    switch (Format) {
      case PixelFormat::Bilevel: return (w + 7) / 8;
      case PixelFormat::Grey8: return w;
      case PixelFormat::Rgb8: return 3 * w;
    }
    return 0;
  }
  const uint8_t* Row(int y) const { return Pixels.data() + Stride() * static_cast<std::size_t>(y); }
  uint8_t* Row(int y) { return Pixels.data() + Stride() * static_cast<std::size_t>(y); }

  // The pixel at (x, y) as 0xRRGGBB.
  uint32_t Colour(int x, int y) const {
    const uint8_t* r = Row(y);
    switch (Format) {
      case PixelFormat::Bilevel: return (r[x / 8] >> (7 - x % 8) & 1) ? 0xFFFFFFu : 0u;
      case PixelFormat::Grey8: return r[x] * 0x010101u;
      case PixelFormat::Rgb8: return static_cast<uint32_t>(r[3 * x] << 16 | r[3 * x + 1] << 8 | r[3 * x + 2]);
    }
    return 0;
  }
};

// An all-black raster of the given size (Pixels sized to Stride() * Height).
Raster MakeRaster(int width, int height, double dpi, PixelFormat format);

// False with a reason when the picture has no pixels or its pixel bytes do
// not match its size; the page writers check this before they start.
bool CheckRaster(const Raster& picture, std::string& error);

}  // namespace px::stereo::pages
