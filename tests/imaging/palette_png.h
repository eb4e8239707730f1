// Reads a palette PNG into one byte per pixel: the palette index, which the
// reference pictures use for the VGA colour number.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace px::test {

struct IndexedImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // row by row
  uint8_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

inline bool ReadPalettePng(const std::string& path, IndexedImage& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
      out.Width = static_cast<int>(png_get_image_width(png, info));
      out.Height = static_cast<int>(png_get_image_height(png, info));
      png_bytepp rows = png_get_rows(png, info);
      out.Pixels.clear();
      for (int y = 0; y < out.Height; ++y) out.Pixels.insert(out.Pixels.end(), rows[y], rows[y] + out.Width);
      ok = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

}  // namespace px::test
