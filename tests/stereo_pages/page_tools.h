// Helpers of the page tests: pictures of known pixels and putting them
// through an encoder band by band, a private folder, running the Debian
// tools that read pages back (qpdf, poppler's pdfinfo/pdfimages/pdftotext,
// Ghostscript), and reading the binary PBM/PGM/PPM files they write.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "stereo/byte_sink.h"
#include "stereo/raster_encoder.h"

namespace px::stereo::pages::test {

namespace fs = std::filesystem;

// A picture in the generator's pixels (black and white one byte a dot, 0 or
// 1), and each pixel's colour as 0xRRGGBB.
struct Picture {
  RasterInfo Info;
  std::vector<uint8_t> Pixels;

  uint32_t Colour(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * Info.Width + x) * BytesPerPixel(Info.Format);
    switch (Info.Format) {
      case PixelFormat::Bilevel: return Pixels[i] ? 0xFFFFFFu : 0u;
      case PixelFormat::Grey8: return Pixels[i] * 0x010101u;
      case PixelFormat::Rgb8: return static_cast<uint32_t>(Pixels[i] << 16 | Pixels[i + 1] << 8 | Pixels[i + 2]);
      case PixelFormat::Indexed: return Info.Palette[Pixels[i]];
    }
    return 0;
  }
};

// Random dots, greys or colours: every pixel matters in a comparison.
inline Picture RandomPicture(int width, int height, double dpi, PixelFormat format) {
  Picture p;
  p.Info = RasterInfo{width, height, dpi, format, {}};
  p.Pixels.resize(static_cast<std::size_t>(width) * height * BytesPerPixel(format));
  std::mt19937 rng(static_cast<unsigned>(width * 31 + height * 7 + static_cast<int>(format)));
  for (uint8_t& b : p.Pixels) b = static_cast<uint8_t>(format == PixelFormat::Bilevel ? rng() & 1 : rng());
  return p;
}

// The encoder's file of the picture, bandRows rows a band. The bands are
// encoded last first, each with working buffers of its own, and put out in
// order, as the generator's threads may do.
inline std::vector<uint8_t> EncodeInBands(RasterEncoder& encoder, const Picture& p, int bandRows) {
  const int bands = (p.Info.Height + bandRows - 1) / bandRows;
  const std::size_t rowBytes = static_cast<std::size_t>(p.Info.Width) * BytesPerPixel(p.Info.Format);
  std::vector<EncodedBand> encoded(static_cast<std::size_t>(bands));
  for (int b = bands - 1; b >= 0; --b) {
    const int rows = std::min(bandRows, p.Info.Height - b * bandRows);
    encoder.EncodeBand(p.Pixels.data() + rowBytes * static_cast<std::size_t>(b) * bandRows, rows, b == bands - 1,
                       encoded[static_cast<std::size_t>(b)]);
  }
  MemorySink memory;
  ByteSink& sink = memory;
  sink.Write(encoder.Header());
  for (EncodedBand& band : encoded) {
    encoder.Account(band);
    sink.Write(band.Bytes);
  }
  sink.Write(encoder.Trailer());
  return memory.Bytes;
}

struct Folder {
  Folder() {
    static int serial = 0;
    Path = fs::temp_directory_path() / ("px-pages-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~Folder() { fs::remove_all(Path); }
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
  fs::path Path;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command; its standard output, or a failed expectation.
inline std::string RunTool(const std::string& command) {
  std::string out;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run: " << command;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

// Ghostscript rendering a page file at dpi into a binary PPM.
inline std::string RenderWithGhostscript(const std::string& page, double dpi, const std::string& ppm) {
  return RunTool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + std::to_string(dpi) + " -o '" + ppm + "' '" +
             page + "'");
}

// A binary PBM (P4), PGM (P5) or PPM (P6) file with 8-bit samples, as
// 0xRRGGBB pixels.
struct Pnm {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

inline Pnm ReadPnm(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  Pnm img;
  std::string magic;
  f >> magic;
  auto number = [&f] {
    int v = 0;
    f >> std::ws;
    while (f.peek() == '#') {
      std::string comment;
      std::getline(f, comment);
      f >> std::ws;
    }
    f >> v;
    return v;
  };
  img.Width = number();
  img.Height = number();
  const int maxval = magic == "P4" ? 1 : number();
  f.get();
  EXPECT_TRUE(magic == "P4" || magic == "P5" || magic == "P6") << path << " is " << magic;
  EXPECT_TRUE(maxval == 1 || maxval == 255) << path;
  img.Pixels.resize(static_cast<std::size_t>(img.Width) * img.Height);
  const std::size_t stride = magic == "P4" ? (img.Width + 7) / 8 : magic == "P5" ? img.Width : 3 * img.Width;
  std::vector<unsigned char> row(stride);
  for (int y = 0; y < img.Height; ++y) {
    f.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(stride));
    for (int x = 0; x < img.Width; ++x) {
      uint32_t c = 0;
      if (magic == "P4")
        c = (row[x / 8] >> (7 - x % 8) & 1) ? 0u : 0xFFFFFFu;  // in PBM, 1 is black
      else if (magic == "P5")
        c = row[x] * 0x010101u;
      else
        c = static_cast<uint32_t>(row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2]);
      img.Pixels[static_cast<std::size_t>(y) * img.Width + x] = c;
    }
  }
  EXPECT_TRUE(f.good()) << path << " ends early";
  return img;
}

}  // namespace px::stereo::pages::test
