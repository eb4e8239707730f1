/*
 * Decodes a PNG through libpng into one byte per pixel, without turning palette indices into
 * colours. The header is read first, then the palette is copied, the sample conversions are set,
 * and the rows are read into one block. Errors inside libpng jump back to the setjmp branch, which
 * frees its structures and returns false.
 */
#include "support/png_indices.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image_input/png_errors.h"

namespace px::test {
namespace {

using image::PngError;
using image::PngErrorState;
using image::PngWarning;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};


// Lives on the heap, so nothing with a destructor is on the stack across
// libpng's setjmp.
struct RowBuffers {
  std::vector<uint8_t> Data;
  std::vector<png_bytep> Rows;
};

}  // namespace

bool ReadPngIndices(const std::string& path, int& width, int& height, std::vector<uint8_t>& values,
                    std::string& error, std::vector<PngColour>* palette) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  PngErrorState st;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Created before setjmp and not reassigned, so the pointer is still valid after a jump and the
  // buffers are freed on either way out.
  const auto buf = std::make_unique<RowBuffers>();
  std::vector<uint8_t>& data = buf->Data;
  std::vector<png_bytep>& rows = buf->Rows;
  // A libpng error in any later call up to the final destroy lands here as a nonzero setjmp. The
  // destroy call also copes with png or info being null.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = "'" + path + "' is not a readable PNG image: " + st.Message;
    return false;
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  if (palette) {
    palette->clear();
    png_colorp entries = nullptr;
    int count = 0;
    // The entries belong to libpng, so they are copied before its structures are destroyed.
    if (png_get_PLTE(png, info, &entries, &count) & PNG_INFO_PLTE)
      for (int i = 0; i < count; ++i) palette->push_back({entries[i].red, entries[i].green, entries[i].blue});
  }
  // Gives each 1, 2 or 4-bit sample its own byte without scaling it: a 4-bit index 13 stays 13.
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  // Keeps the high byte only, so 0xABCD becomes 0xAB.
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  // Has to follow the conversions above, so that the row size and channel count read below
  // describe the converted rows.
  png_read_update_info(png, info);
  width = static_cast<int>(png_get_image_width(png, info));
  height = static_cast<int>(png_get_image_height(png, info));
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  data.resize(rowBytes * static_cast<std::size_t>(height));
  rows.resize(static_cast<std::size_t>(height));
  // The rows point into data, which must not be resized from here on.
  for (int y = 0; y < height; ++y) rows[y] = data.data() + rowBytes * static_cast<std::size_t>(y);
  png_read_image(png, rows.data());
  const int channels = png_get_channels(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  // Only the first channel of each pixel is kept: with 3 channels, pixel 2 comes from byte 6 of
  // its row.
  values.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) values[static_cast<std::size_t>(y) * width + x] = rows[y][x * channels];
  return true;
}

}  // namespace px::test
