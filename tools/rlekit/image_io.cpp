/*
 * Turns a grey image into depth samples from 0 to 63 on a picture's grid, and writes grey pictures
 * and graphics screens as PNG files. FitImage chooses the box that the image takes up, and
 * DepthInBox resamples the image into it. Both PNG writers encode the whole file in memory first,
 * so an encoding failure returns before the output path is touched.
 */
#include "rlekit/image_io.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>

#include "files/output_file.h"
#include "image_input/png_errors.h"
#include "platform/screen_png.h"

namespace px::rlekit {

namespace {

using image::PngError;
using image::PngErrorState;
using image::PngWarning;


// libpng hands over the file piece by piece; the io pointer is the vector given to
// png_set_write_fn.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// Encodes rows of 8-bit grey samples into PNG bytes.
bool EncodeGreyPng(int width, int height, const std::vector<std::vector<uint8_t>>& rows, std::vector<uint8_t>& out,
                   std::string& error) {
  PngErrorState st;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st, PngError, PngWarning);
  if (!png) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call jumps back here with a nonzero result and shares the cleanup
  // with a null info. Both pointers are set before setjmp and stay unchanged while a jump can
  // happen, so they still hold their values.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot encode the PNG: " + st.Message;
    return false;
  }
  png_set_write_fn(png, &out, AppendToVector, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // libpng reads width bytes from each pointer and cannot see the vector's size, so no row may be
  // shorter.
  for (const auto& r : rows) png_write_row(png, r.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<uint8_t> ResampleToDepth(const image::GreyImage& image, int width, int height) {
  // Box filter: each output sample averages the source area it covers, with
  // partial pixels weighted by the part covered. Rows first, then columns.
  auto weights = [](int from, int to) {
    // For each output index, (first source index, weights...).
    std::vector<std::vector<std::pair<int, double>>> w(static_cast<std::size_t>(to));
    const double scale = static_cast<double>(from) / to;
    for (int o = 0; o < to; ++o) {
      const double a = o * scale, b = (o + 1) * scale;
      // From 3 samples to 2 the scale is 1.5: output 0 covers 0 to 1.5 and takes weights 2/3 and
      // 1/3 from sources 0 and 1. The test against from stops a rounded-up b from naming a source
      // past the edge.
      for (int s = static_cast<int>(std::floor(a)); s < b && s < from; ++s) {
        const double part = std::min<double>(b, s + 1) - std::max<double>(a, s);
        if (part > 1e-12) w[o].push_back({s, part / scale});
      }
    }
    return w;
  };
  const auto wx = weights(image.Width, width);
  const auto wy = weights(image.Height, height);
  std::vector<double> across(static_cast<std::size_t>(image.Height) * width);
  for (int y = 0; y < image.Height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * image.Width;
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      for (const auto& [s, f] : wx[x]) sum += image.At(row + static_cast<std::size_t>(s)) * f;
      across[static_cast<std::size_t>(y) * width + x] = sum;
    }
  }
  std::vector<uint8_t> depth(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      for (const auto& [s, f] : wy[y]) sum += across[static_cast<std::size_t>(s) * width + x] * f;
      // A mean of 0.5 gives 31.5, which rounds to 32. The clamp comes before the narrowing cast,
      // which would wrap a value out of range.
      long d = std::lround(sum * 63.0);
      if (d < 0) d = 0;
      if (d > 63) d = 63;
      depth[static_cast<std::size_t>(y) * width + x] = static_cast<uint8_t>(d);
    }
  }
  return depth;
}

bool WriteGreyPng(const std::string& path, int width, int height, const std::vector<uint8_t>& grey,
                  std::string& error) {
  std::vector<std::vector<uint8_t>> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[y].assign(grey.begin() + static_cast<long>(y) * width, grey.begin() + static_cast<long>(y + 1) * width);
  std::vector<uint8_t> bytes;
  if (!EncodeGreyPng(width, height, rows, bytes, error)) return false;
  return files::WriteOutput(path, bytes, error);
}

bool WriteScreenPng(const std::string& path, const Graphics::Framebuffer& screen, std::string& error,
                    files::OutputName name) {
  std::vector<uint8_t> bytes;
  if (!EncodeScreenPng(screen, PngEffort::Small, bytes)) {
    error = "cannot encode the PNG: out of memory";
    return false;
  }
  return files::WriteOutput(path, bytes, error, name);
}

GridBox FitImage(int imageWidth, int imageHeight, int hRepeat, int vRepeat) {
  // Both repeats must be from 1 to 512: 0 divides by zero, and more than 512 makes a grid side of
  // 0.
  const int gridWidth = 512 / hRepeat, gridHeight = 512 / vRepeat;
  GridBox box;
  // A 128 x 512 image at repeats 4 and 1 already matches the grid; the scaling below would shrink
  // it to 32 samples wide.
  const bool decodedShape = imageHeight == 512 && imageWidth > 0 && 512 % imageWidth == 0 &&
                            (imageWidth & (imageWidth - 1)) == 0;
  if (decodedShape) {
    box.Width = gridWidth;
    box.Height = gridHeight;
    return box;
  }
  // The box in units of the 512 x 512 picture: the longer side spans it all.
  const int longer = std::max(std::max(imageWidth, imageHeight), 1);
  const double unitsWide = 512.0 * imageWidth / longer, unitsHigh = 512.0 * imageHeight / longer;
  // A 300 x 200 image at repeats 4 and 1 spans 512 x 341.3 units, so its box is 128 x 341 at Y =
  // 85. The lower bound of 1 keeps a very thin image from vanishing.
  box.Width = std::clamp(static_cast<int>(std::lround(unitsWide / hRepeat)), 1, gridWidth);
  box.Height = std::clamp(static_cast<int>(std::lround(unitsHigh / vRepeat)), 1, gridHeight);
  box.X = (gridWidth - box.Width) / 2;
  box.Y = (gridHeight - box.Height) / 2;
  return box;
}

std::vector<uint8_t> DepthInBox(const image::GreyImage& image, int gridWidth, int gridHeight, const GridBox& box) {
  const std::vector<uint8_t> inside = ResampleToDepth(image, box.Width, box.Height);
  std::vector<uint8_t> grid(static_cast<std::size_t>(gridWidth) * gridHeight, 0);
  // The box must lie inside the grid, as the copy checks no bounds.
  for (int y = 0; y < box.Height; ++y)
    std::copy_n(inside.begin() + static_cast<std::ptrdiff_t>(y) * box.Width, box.Width,
                grid.begin() + static_cast<std::ptrdiff_t>(box.Y + y) * gridWidth + box.X);
  return grid;
}

}  // namespace px::rlekit
