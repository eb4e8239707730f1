// Helpers of the page tests: a private folder, running the Debian tools that
// read pages back (poppler's pdfinfo/pdfimages/pdftotext, Ghostscript), and
// reading the binary PBM/PGM/PPM files they write.
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace px::stereo::pages::test {

namespace fs = std::filesystem;

// Cairo and fontconfig keep the caption font in caches that live until the
// process ends; a test program that includes this empties them at its end,
// so the sanitizer build's leak checker sees only what the page writers
// themselves leave behind.
class FontCaches : public testing::Environment {
 public:
  void TearDown() override {
    cairo_debug_reset_static_data();
    FcFini();
  }
};
inline const testing::Environment* const FontCachesEmptied = testing::AddGlobalTestEnvironment(new FontCaches);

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
