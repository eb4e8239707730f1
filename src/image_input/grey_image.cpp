#include "image_input/grey_image.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/input_file.h"
#include "image_input/jpeg_input.h"

namespace px::image {

namespace {

// Largest side of an image the tool takes in; far beyond any depth picture,
// small enough that width x height x channels stays well inside memory.
constexpr long MaxSide = 16384;
// Largest number of pixels: a few dozen bytes of PNG or PGM header can
// declare 16384 x 16384, which would take gigabytes before the first pixel
// is read. 16 million pixels is still far beyond any depth picture.
constexpr long MaxPixels = 1L << 24;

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

struct PngErrorState {
  std::string Message;
};

void PngError(png_structp png, png_const_charp msg) {
  auto* st = static_cast<PngErrorState*>(png_get_error_ptr(png));
  if (st) st->Message = msg;
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

struct RowBuffers {
  std::vector<uint8_t> Data;
  std::vector<png_bytep> Rows;
};

bool ReadPng(std::FILE* f, const std::string& path, GreyImage& image, std::string& error) {
  PngErrorState st;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, PngError, PngWarning);
  if (!png) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // The buffers live on the heap: libpng leaves by longjmp, which must not
  // find locals changed since setjmp.
  const auto buf = std::make_unique<RowBuffers>();
  std::vector<uint8_t>& data = buf->Data;
  std::vector<png_bytep>& rows = buf->Rows;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = "'" + path + "' is not a readable PNG image" + (st.Message.empty() ? "" : ": " + st.Message);
    return false;
  }
  png_init_io(png, f);
  png_set_user_limits(png, MaxSide, MaxSide);
  png_read_info(png, info);
  png_set_expand(png);  // palette to RGB, low bit depths to 8, transparency to alpha
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int w = static_cast<int>(png_get_image_width(png, info));
  const int h = static_cast<int>(png_get_image_height(png, info));
  const int channels = png_get_channels(png, info);
  const int depth = png_get_bit_depth(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if (static_cast<long>(w) * h > MaxPixels) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = TooLarge(path, w, h);
    return false;
  }
  data.resize(rowBytes * static_cast<std::size_t>(h));
  rows.resize(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) rows[y] = data.data() + rowBytes * static_cast<std::size_t>(y);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  image.Width = w;
  image.Height = h;
  image.Level.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f);
  const float maxval = depth == 16 ? 65535.0f : 255.0f;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = rows[y];
    for (int x = 0; x < w; ++x) {
      float c[4] = {0, 0, 0, 1};
      for (int k = 0; k < channels; ++k) {
        const std::size_t at = static_cast<std::size_t>(x * channels + k);
        const unsigned v = depth == 16 ? (row[2 * at] << 8 | row[2 * at + 1]) : row[at];
        c[k] = static_cast<float>(v) / maxval;
      }
      float level = 0;
      switch (channels) {
        case 1: level = c[0]; break;
        case 2: level = c[0] * c[1]; break;  // grey and alpha, over black
        case 3: level = Luma(c[0], c[1], c[2]); break;
        default: level = Luma(c[0], c[1], c[2]) * c[3]; break;
      }
      image.Level[static_cast<std::size_t>(y) * w + x] = level;
    }
  }
  return true;
}

// --- PNM reading -------------------------------------------------------------

// Reads a PGM/PPM from the file as a stream, through a buffer of a fixed
// size, past the two bytes of its magic number.
class PnmParser {
 public:
  explicit PnmParser(files::InputFile& file) : F_(file) {
    uint8_t magic[2];
    for (std::size_t got = 0; got < 2;) {
      const long n = F_.Read(magic + got, 2 - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  }

  // Reads a decimal number after blanks and comments; false when none.
  bool Number(long& v) {
    for (;;) {
      while (Fill() && std::isspace(B_[Pos_])) ++Pos_;
      if (Fill() && B_[Pos_] == '#') {
        while (Fill() && B_[Pos_] != '\n') ++Pos_;
        continue;
      }
      break;
    }
    if (!Fill() || !std::isdigit(B_[Pos_])) return false;
    v = 0;
    while (Fill() && std::isdigit(B_[Pos_])) {
      v = v * 10 + (B_[Pos_++] - '0');
      if (v > 1000000) return false;
    }
    return true;
  }
  // Binary samples start after exactly one blank following the header.
  bool SkipOneBlank() {
    if (!Fill() || !std::isspace(B_[Pos_])) return false;
    ++Pos_;
    return true;
  }
  uint64_t Remaining() const { return (Len_ - Pos_) + F_.Left(); }
  bool Binary(int bytesPer, long& v) {
    v = 0;
    for (int k = 0; k < bytesPer; ++k) {
      if (!Fill()) return false;
      v = v << 8 | B_[Pos_++];
    }
    return true;
  }
  bool Failed() const { return Failed_; }

 private:
  bool Fill() {
    if (Pos_ < Len_) return true;
    const long n = F_.Read(B_, sizeof B_);
    if (n < 0) Failed_ = true;
    Pos_ = 0;
    Len_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    return Len_ > 0;
  }
  files::InputFile& F_;
  uint8_t B_[64 * 1024];
  std::size_t Pos_ = 0, Len_ = 0;
  bool Failed_ = false;
};

bool ReadPnm(files::InputFile& file, char kind, const std::string& path, GreyImage& image, std::string& error) {
  const bool colour = kind == '3' || kind == '6';
  const bool binary = kind == '5' || kind == '6';
  const auto parser = std::make_unique<PnmParser>(file);
  PnmParser& p = *parser;
  long w = 0, h = 0, maxval = 0;
  if (!p.Number(w) || !p.Number(h) || !p.Number(maxval) || w < 1 || h < 1 || w > MaxSide || h > MaxSide ||
      maxval < 1 || maxval > 65535) {
    error = "'" + path + "' has a damaged PGM/PPM header";
    return false;
  }
  if (binary && !p.SkipOneBlank()) {
    error = "'" + path + "' has a damaged PGM/PPM header";
    return false;
  }
  const int channels = colour ? 3 : 1;
  const int bytesPer = maxval > 255 ? 2 : 1;
  if (w * h > MaxPixels) {
    error = TooLarge(path, w, h);
    return false;
  }
  // Every sample takes at least bytesPer bytes (binary) or one digit (text):
  // a file too short for its header's size is refused before memory is taken.
  const std::size_t samples = static_cast<std::size_t>(w * h * channels);
  if (p.Remaining() < samples * static_cast<std::size_t>(binary ? bytesPer : 1)) {
    error = "'" + path + "' ends before all its pixels";
    return false;
  }
  image.Width = static_cast<int>(w);
  image.Height = static_cast<int>(h);
  image.Level.assign(static_cast<std::size_t>(w * h), 0.0f);
  for (long i = 0; i < w * h; ++i) {
    float c[3] = {0, 0, 0};
    for (int k = 0; k < channels; ++k) {
      long v = 0;
      if (!(binary ? p.Binary(bytesPer, v) : p.Number(v))) {
        error = p.Failed() ? file.Error() : "'" + path + "' ends before all its pixels";
        return false;
      }
      if (v > maxval) v = maxval;
      c[k] = static_cast<float>(v) / static_cast<float>(maxval);
    }
    image.Level[static_cast<std::size_t>(i)] = colour ? Luma(c[0], c[1], c[2]) : c[0];
  }
  return true;
}
}  // namespace

bool ReadGreyImage(const std::string& path, GreyImage& image, std::string& error) {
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
    std::FILE* f = file.Stream();
    if (!f) {
      error = "cannot read '" + path + "': " + SysError();
      return false;
    }
    return ReadPng(f, path, image, error);
  }
  if (head.size() >= 3 && head[0] == 'P' && std::strchr("2356", head[1]) && head[1] != 0)
    return ReadPnm(file, static_cast<char>(head[1]), path, image, error);
  if (LooksLikeJpeg(head)) return ReadJpegGrey(file, MaxSide, MaxPixels, image, error);
  error = "'" + path + "' is neither a PNG, a PGM/PPM nor a JPEG image";
  return false;
}
}  // namespace px::image
