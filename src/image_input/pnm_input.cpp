#include "image_input/pnm_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

namespace px::image {
namespace {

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
  // n bytes of binary samples into dst: what is buffered, then straight
  // from the file. False when the file ends or fails first.
  bool Raw(uint8_t* dst, std::size_t n) {
    const std::size_t have = std::min(n, Len_ - Pos_);
    std::copy(B_ + Pos_, B_ + Pos_ + have, dst);
    Pos_ += have;
    for (std::size_t done = have; done < n;) {
      const long got = F_.Read(dst + done, n - done);
      if (got < 0) Failed_ = true;
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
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

// The header of a PNM file read, its size checked against the limits, and
// the parser left at its first sample.
struct PnmHeader {
  bool Colour = false, Binary = false;
  long Width = 0, Height = 0, Maxval = 0;
  int BytesPer = 1;
};

bool ReadHeader(PnmParser& p, char kind, const std::string& path, long maxSide, long maxPixels, PnmHeader& hd,
                std::string& error) {
  hd.Colour = kind == '3' || kind == '6';
  hd.Binary = kind == '5' || kind == '6';
  if (!p.Number(hd.Width) || !p.Number(hd.Height) || !p.Number(hd.Maxval) || hd.Width < 1 || hd.Height < 1 ||
      hd.Width > maxSide || hd.Height > maxSide || hd.Maxval < 1 || hd.Maxval > 65535 ||
      (hd.Binary && !p.SkipOneBlank())) {
    error = "'" + path + "' has a damaged PGM/PPM header";
    return false;
  }
  hd.BytesPer = hd.Maxval > 255 ? 2 : 1;
  if (hd.Width * hd.Height > maxPixels) {
    error = "cannot read '" + path + "': too large: " + std::to_string(hd.Width) + " x " + std::to_string(hd.Height) +
            ", at most " + std::to_string(maxSide) + " on a side and " + std::to_string(maxPixels) + " pixels";
    return false;
  }
  // Every sample takes at least BytesPer bytes (binary) or one digit (text):
  // a file too short for its header's size is refused before memory is taken.
  const std::size_t samples = static_cast<std::size_t>(hd.Width * hd.Height * (hd.Colour ? 3 : 1));
  if (p.Remaining() < samples * static_cast<std::size_t>(hd.Binary ? hd.BytesPer : 1)) {
    error = "'" + path + "' ends before all its pixels";
    return false;
  }
  return true;
}

// The samples of each pixel in turn, clamped to maxval; false (with the
// message) when the file ends or fails first.
template <typename Each>
bool ReadSamples(PnmParser& p, files::InputFile& file, const PnmHeader& hd, std::string& error, Each each) {
  const int channels = hd.Colour ? 3 : 1;
  for (long i = 0; i < hd.Width * hd.Height; ++i) {
    long c[3] = {0, 0, 0};
    for (int k = 0; k < channels; ++k) {
      if (!(hd.Binary ? p.Binary(hd.BytesPer, c[k]) : p.Number(c[k]))) {
        error = p.Failed() ? file.Error() : "'" + file.Path() + "' ends before all its pixels";
        return false;
      }
      c[k] = std::min(c[k], hd.Maxval);
    }
    each(static_cast<std::size_t>(i), c);
  }
  return true;
}

// Rec. 601 luminance of 0..1 components.
float Luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

}  // namespace

bool ReadPnmGrey(files::InputFile& file, char kind, long maxSide, long maxPixels, NarrowSamples narrow,
                 GreyImage& image, std::string& error) {
  const auto parser = std::make_unique<PnmParser>(file);
  PnmHeader hd;
  if (!ReadHeader(*parser, kind, file.Path(), maxSide, maxPixels, hd, error)) return false;
  image.Width = static_cast<int>(hd.Width);
  image.Height = static_cast<int>(hd.Height);
  image.Max = static_cast<uint16_t>(hd.Colour ? 65535 : hd.Maxval);
  image.Level.clear();
  image.Bytes.clear();
  const auto pixels = static_cast<std::size_t>(hd.Width * hd.Height);
  if (!hd.Colour && hd.Maxval <= 255 && narrow == NarrowSamples::Keep) {
    if (hd.Binary) {
      // Binary 8-bit grey: the samples are the map's bytes, read in place
      // (the buffer is not cleared first: every byte is read into it).
      image.Bytes.resize(pixels);
      if (!parser->Raw(image.Bytes.data(), pixels)) {
        error = parser->Failed() ? file.Error() : "'" + file.Path() + "' ends before all its pixels";
        image.Bytes.clear();
        return false;
      }
      if (hd.Maxval < 255)
        for (uint8_t& b : image.Bytes) b = std::min(b, static_cast<uint8_t>(hd.Maxval));
      return true;
    }
    image.Bytes.assign(pixels, 0);
    const bool read = ReadSamples(*parser, file, hd, error,
                                  [&](std::size_t i, const long* c) { image.Bytes[i] = static_cast<uint8_t>(c[0]); });
    if (!read) image.Bytes.clear();
    return read;
  }
  image.Level.assign(pixels, 0);
  const float m = static_cast<float>(hd.Maxval);
  const bool read = ReadSamples(*parser, file, hd, error, [&](std::size_t i, const long* c) {
    image.Level[i] = hd.Colour ? static_cast<uint16_t>(std::lround(Luma(c[0] / m, c[1] / m, c[2] / m) * 65535.0f))
                               : static_cast<uint16_t>(c[0]);
  });
  if (!read) image.Level.clear();
  return read;
}

bool ReadPnmRgb(files::InputFile& file, char kind, long maxSide, long maxPixels, int& width, int& height,
                std::vector<uint32_t>& rgb, std::string& error) {
  const auto parser = std::make_unique<PnmParser>(file);
  PnmHeader hd;
  if (!ReadHeader(*parser, kind, file.Path(), maxSide, maxPixels, hd, error)) return false;
  rgb.assign(static_cast<std::size_t>(hd.Width * hd.Height), 0);
  const auto byte = [&](long v) { return static_cast<uint32_t>((v * 255 + hd.Maxval / 2) / hd.Maxval); };
  const bool read = ReadSamples(*parser, file, hd, error, [&](std::size_t i, const long* c) {
    rgb[i] = hd.Colour ? byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]) : byte(c[0]) * 0x010101u;
  });
  if (!read) {
    rgb.clear();
    return false;
  }
  width = static_cast<int>(hd.Width);
  height = static_cast<int>(hd.Height);
  return true;
}

}  // namespace px::image
