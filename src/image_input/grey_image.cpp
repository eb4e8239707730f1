#include "image_input/grey_image.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/input_file.h"
#include "image_input/grey_png.h"
#include "image_input/jpeg_input.h"
#include "image_input/pnm_input.h"
#include "image_input/png_errors.h"

namespace px::image {

namespace {

// The largest image taken in (grey_image.h): its samples are kept at two
// bytes at most, so 16384 x 16384 takes half a gigabyte.
constexpr long MaxSide = MaxImageSide;
constexpr long MaxPixels = MaxImagePixels;

// The message for an image whose declared size the tool does not take.
std::string TooLarge(const std::string& path, long w, long h) {
  return "cannot read '" + path + "': too large: " + std::to_string(w) + " x " + std::to_string(h) + ", at most " +
         std::to_string(MaxSide) + " on a side and " + std::to_string(MaxPixels) + " pixels";
}

bool SizeTaken(long w, long h) { return w <= MaxSide && h <= MaxSide && w * h <= MaxPixels; }

unsigned Be(const std::vector<uint8_t>& b, std::size_t at, int n) {
  unsigned v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

// The width and height an image's header declares, from its first bytes:
// PNG (IHDR), PGM/PPM (the first two numbers) and JPEG (the frame marker).
// False when the bytes do not tell.
bool DeclaredSize(const std::vector<uint8_t>& b, long& w, long& h) {
  static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() >= 24 && std::memcmp(b.data(), pngSig, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
    w = static_cast<long>(Be(b, 16, 4));
    h = static_cast<long>(Be(b, 20, 4));
    return true;
  }
  if (b.size() >= 3 && b[0] == 'P' && b[1] != 0 && std::strchr("2356", b[1])) {
    long n[2] = {0, 0};
    std::size_t i = 2;
    for (long& v : n) {
      while (i < b.size() && (std::isspace(b[i]) || b[i] == '#')) {
        if (b[i] == '#')
          while (i < b.size() && b[i] != '\n') ++i;
        else
          ++i;
      }
      if (i >= b.size() || !std::isdigit(b[i])) return false;
      int digits = 0;
      for (; i < b.size() && std::isdigit(b[i]); ++i)
        if (++digits <= 9) v = v * 10 + (b[i] - '0');
      if (digits > 9) v = 999999999;  // far too large all the same
    }
    w = n[0];
    h = n[1];
    return true;
  }
  if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    for (std::size_t at = 2; at + 9 <= b.size();) {
      if (b[at] != 0xFF) return false;
      const uint8_t marker = b[at + 1];
      if (marker == 0xFF) {
        ++at;
        continue;
      }
      const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (frame) {
        h = static_cast<long>(Be(b, at + 5, 2));
        w = static_cast<long>(Be(b, at + 7, 2));
        return true;
      }
      at += 2 + Be(b, at + 2, 2);
    }
  }
  return false;
}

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

// A PNG file already in memory, handed to libpng piece by piece.
struct PngBytes {
  const uint8_t* Data = nullptr;
  std::size_t Size = 0;
  std::size_t At = 0;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngBytes*>(png_get_io_ptr(png));
  if (n > src->Size - src->At) png_error(png, "Read Error");  // what libpng says at a file's early end
  std::memcpy(out, src->Data + src->At, n);
  src->At += n;
}

// Row by row into the levels, so memory holds the image once, at its own
// bits; an interlaced image is gathered whole first. Read from the stream f,
// or from bytes when f is null.
bool ReadPng(std::FILE* f, PngBytes* bytes, const std::string& path, GreyImage& image, NarrowSamples narrow,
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
  if (f)
    png_init_io(png, f);
  else
    png_set_read_fn(png, bytes, ReadPngBytes);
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
    error = pixels > MaxPixels ? TooLarge(path, w, h)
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
  // The file is decoded as a stream, so memory follows the size the image
  // declares, not the file's. The header first: an image of a size the tool
  // does not take is refused before its data are read.
  files::InputFile file;
  if (!file.Open(path, error)) return false;
  constexpr std::size_t HeaderBytes = 256 * 1024;
  const std::vector<uint8_t>& head = file.Peek(HeaderBytes);
  long w = 0, h = 0;
  if (DeclaredSize(head, w, h) && !SizeTaken(w, h)) {
    error = TooLarge(path, w, h);
    return false;
  }
  static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (head.size() >= 8 && std::memcmp(head.data(), pngSig, 8) == 0) {
    // Plain grey, the usual depth map, is read whole and inflated in one
    // call, several times faster than libpng's stream; anything that reader
    // does not take goes to libpng from the same bytes. A file much larger
    // than its pixels (long extra chunks) is streamed instead.
    if (IsPlainGreyPng(head.data(), head.size()) && file.Left() <= 2 * static_cast<uint64_t>(w) * h * 2 + (16u << 20)) {
      std::vector<uint8_t> whole(static_cast<std::size_t>(file.Left()));
      std::size_t got = 0;
      while (got < whole.size()) {
        const long n = file.Read(whole.data() + got, whole.size() - got);
        if (n < 0) {
          error = file.Error();
          return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
      }
      whole.resize(got);
      if (DecodeGreyPng(whole.data(), whole.size(), image, narrow)) return true;
      PngBytes bytes{whole.data(), whole.size(), 0};
      return ReadPng(nullptr, &bytes, path, image, narrow, error);
    }
    std::FILE* f = file.Stream();
    if (!f) {
      error = "cannot read '" + path + "': " + SysError();
      return false;
    }
    return ReadPng(f, nullptr, path, image, narrow, error);
  }
  if (head.size() >= 3 && head[0] == 'P' && std::strchr("2356", head[1]) && head[1] != 0)
    return ReadPnmGrey(file, static_cast<char>(head[1]), MaxSide, MaxPixels, narrow, image, error);
  if (LooksLikeJpeg(head)) return ReadJpegGrey(file, MaxSide, MaxPixels, image, error);
  error = "'" + path + "' is neither a PNG, a PGM/PPM nor a JPEG image";
  return false;
}
}  // namespace px::image
