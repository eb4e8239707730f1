#include "image_input/grey_image.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/input_file.h"
#include "image_input/jpeg_input.h"
#include "image_input/quick_grey_image.h"
#include "image_input/png_errors.h"

namespace px::image {

namespace {

// The largest image taken in (grey_image.h): its samples are kept at two
// bytes at most, so 16384 x 16384 takes half a gigabyte.
constexpr long MaxSide = MaxImageSide;
constexpr long MaxPixels = MaxImagePixels;

std::string SysError() { return std::strerror(errno); }

// Rec. 601 luminance of 0..1 components.
float Luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

// --- PNG reading -------------------------------------------------------------


// Working memory on the heap: libpng leaves by longjmp, which must not find
// locals changed since setjmp.
struct PngBuffers {
  std::vector<uint8_t> Row;   // one row, as libpng hands it over
  std::vector<uint8_t> Data;  // an interlaced image, whole
  std::vector<png_bytep> Rows;
};

// One row of libpng's samples into levels: plain grey as it is, anything
// else as 16-bit luminance (over black where there is transparency).
void PngRowToLevels(const uint8_t* row, int w, int channels, int depth, uint16_t* out) {
  if (channels == 1) {
    for (int x = 0; x < w; ++x)
      out[x] = depth == 16 ? static_cast<uint16_t>(row[2 * x] << 8 | row[2 * x + 1]) : row[x];
    return;
  }
  const float maxval = depth == 16 ? 65535.0f : 255.0f;
  for (int x = 0; x < w; ++x) {
    float c[4] = {0, 0, 0, 1};
    for (int k = 0; k < channels; ++k) {
      const std::size_t at = static_cast<std::size_t>(x * channels + k);
      const unsigned v = depth == 16 ? (row[2 * at] << 8 | row[2 * at + 1]) : row[at];
      c[k] = static_cast<float>(v) / maxval;
    }
    float level = 0;
    switch (channels) {
      case 2: level = c[0] * c[1]; break;  // grey and alpha, over black
      case 3: level = Luma(c[0], c[1], c[2]); break;
      default: level = Luma(c[0], c[1], c[2]) * c[3]; break;
    }
    out[x] = static_cast<uint16_t>(std::lround(std::clamp(level, 0.0f, 1.0f) * 65535.0f));
  }
}

// Row by row into the levels, so memory holds the image once, at its own
// bits; an interlaced image is gathered whole first.
bool ReadPng(std::FILE* f, const std::string& path, GreyImage& image, NarrowSamples narrow,
             std::string& error) {
  PngErrorState st;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, PngError, PngWarning);
  if (!png) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  const auto buf = std::make_unique<PngBuffers>();
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    image.Level.clear();
    image.Bytes.clear();
    error = "'" + path + "' is not a readable PNG image" + (st.Message.empty() ? "" : ": " + st.Message);
    return false;
  }
  png_init_io(png, f);
  png_set_user_limits(png, MaxSide, MaxSide);
  png_read_info(png, info);
  png_set_expand(png);  // palette to RGB, low bit depths to 8, transparency to alpha
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int w = static_cast<int>(png_get_image_width(png, info));
  const int h = static_cast<int>(png_get_image_height(png, info));
  const int channels = png_get_channels(png, info);
  const int depth = png_get_bit_depth(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  const long pixels = static_cast<long>(w) * h;
  if (pixels > MaxPixels || (passes > 1 && pixels > MaxInterlacedPixels)) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = pixels > MaxPixels ? TooLargeMessage(path, w, h)
                               : "cannot read '" + path + "': an interlaced PNG of " + std::to_string(w) + " x " +
                                     std::to_string(h) + " pixels: save it without interlacing (at most " +
                                     std::to_string(MaxInterlacedPixels) + " pixels interlaced)";
    return false;
  }
  image.Width = w;
  image.Height = h;
  image.Max = channels == 1 && depth == 8 ? 255 : 65535;
  // Reserved, not filled: only the rows the file really holds take memory,
  // so a header that declares more than it brings costs little.
  image.Level.clear();
  image.Bytes.clear();
  // 8-bit grey kept at a byte a sample: libpng's rows are the samples.
  if (channels == 1 && depth == 8 && narrow == NarrowSamples::Keep) {
    image.Bytes.reserve(static_cast<std::size_t>(pixels));
    if (passes == 1) {
      for (int y = 0; y < h; ++y) {
        image.Bytes.resize(image.Bytes.size() + static_cast<std::size_t>(w));
        png_read_row(png, image.Bytes.data() + static_cast<std::size_t>(y) * w, nullptr);
      }
    } else {
      image.Bytes.resize(static_cast<std::size_t>(pixels));
      buf->Rows.resize(static_cast<std::size_t>(h));
      for (int y = 0; y < h; ++y) buf->Rows[y] = image.Bytes.data() + static_cast<std::size_t>(w) * y;
      png_read_image(png, buf->Rows.data());
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  image.Level.reserve(static_cast<std::size_t>(pixels));
  if (passes == 1) {
    buf->Row.resize(rowBytes);
    for (int y = 0; y < h; ++y) {
      png_read_row(png, buf->Row.data(), nullptr);
      image.Level.resize(image.Level.size() + static_cast<std::size_t>(w));
      PngRowToLevels(buf->Row.data(), w, channels, depth, image.Level.data() + static_cast<std::size_t>(y) * w);
    }
  } else {
    buf->Data.resize(rowBytes * static_cast<std::size_t>(h));
    buf->Rows.resize(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) buf->Rows[y] = buf->Data.data() + rowBytes * static_cast<std::size_t>(y);
    png_read_image(png, buf->Rows.data());
    image.Level.resize(static_cast<std::size_t>(pixels));
    for (int y = 0; y < h; ++y)
      PngRowToLevels(buf->Rows[y], w, channels, depth, image.Level.data() + static_cast<std::size_t>(y) * w);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool ReadGreyImage(const std::string& path, GreyImage& image, std::string& error, NarrowSamples narrow) {
  // Plain grey PNGs and PGM/PPM first, with every size check from the
  // header; what those readers leave is a PNG of another kind (or a plain
  // grey one they could not decode exactly) or a JPEG.
  switch (ReadQuickGreyImage(path, image, error, narrow)) {
    case QuickRead::Done: return true;
    case QuickRead::Failed: return false;
    case QuickRead::Other: break;
  }
  // Decoded as a stream, so memory follows the size the image declares,
  // not the file's. Inputs are regular files only, so the file read again
  // is the one just looked at.
  files::InputFile file;
  if (!file.Open(path, error)) return false;
  const std::vector<uint8_t>& head = file.Peek(8);
  if (LooksLikeJpeg(head)) return ReadJpegGrey(file, MaxSide, MaxPixels, image, error);
  std::FILE* f = file.Stream();
  if (!f) {
    error = "cannot read '" + path + "': " + SysError();
    return false;
  }
  return ReadPng(f, path, image, narrow, error);
}
}  // namespace px::image
