// Compares a screenshot of the program's window with what the devices hold:
// a text row drawn by the rasteriser, a cell's colour, or the picture area
// of the graphics screen against a reference picture. Exit 0 when they match.
//
//   window_shot_check text SHOT.png ROW COL ATTR TEXT FILLCHAR FILLATTR
//   window_shot_check colour SHOT.png COL ROW RRGGBB
//   window_shot_check picture SHOT.png REFERENCE.png
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/frontend/window/text_rasteriser.h"
#include "platform/vga_palette.h"

namespace {

struct Image {
  int W = 0, H = 0;
  std::vector<uint8_t> Rgb;
  px::Rgb At(int x, int y) const {
    const uint8_t* p = &Rgb[(static_cast<size_t>(y) * W + x) * 3];
    return px::Rgb{p[0], p[1], p[2]};
  }
};

bool LoadPng(const char* path, Image& img) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return false;
  png.format = PNG_FORMAT_RGB;
  img.W = static_cast<int>(png.width);
  img.H = static_cast<int>(png.height);
  img.Rgb.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, img.Rgb.data(), 0, nullptr) != 0;
}

// The window shows 640 x 480 logical pixels at a whole-number scale,
// centred; the text screen's 400 rows are stretched to 480.
struct Layout {
  int Scale, OffX, OffY;
  explicit Layout(const Image& shot) {
    Scale = std::max(1, std::min(shot.W / 640, shot.H / 480));
    OffX = (shot.W - 640 * Scale) / 2;
    OffY = (shot.H - 480 * Scale) / 2;
  }
  int TextX(int x) const { return OffX + x * Scale + Scale / 2; }
  int TextY(int y) const { return OffY + static_cast<int>((y + 0.5) * 480.0 / 400.0 * Scale); }
};

int CheckText(const Image& shot, int row, int col, int attr, const std::string& text, int fillCh, int fillAttr) {
  px::TextScreen screen;
  for (int c = 1; c <= 80; ++c) screen.Put(c, row, px::Cell{static_cast<uint8_t>(fillCh), static_cast<uint8_t>(fillAttr)});
  for (size_t i = 0; i < text.size(); ++i)
    screen.Put(col + static_cast<int>(i), row, px::Cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)});
  std::vector<uint8_t> want(px::TextPixelsWide * px::TextPixelsHigh);
  px::RasteriseText(screen, true, want.data());
  Layout l(shot);
  int bad = 0;
  for (int y = (row - 1) * 16; y < row * 16; ++y)
    for (int x = 0; x < 640; ++x)
      if (!(shot.At(l.TextX(x), l.TextY(y)) == px::VgaPalette[want[y * 640 + x]])) ++bad;
  std::printf("text row %d: %d of %d pixels differ\n", row, bad, 640 * 16);
  return bad == 0 ? 0 : 1;
}

int CheckColour(const Image& shot, int col, int row, const std::string& hex) {
  unsigned v = static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16));
  px::Rgb want{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  Layout l(shot);
  // The cell's top-left text pixel: a blank cell is all background.
  px::Rgb got = shot.At(l.TextX((col - 1) * 8), l.TextY((row - 1) * 16));
  std::printf("cell %d,%d: %02X%02X%02X, want %s\n", col, row, got.R, got.G, got.B, hex.c_str());
  return got == want ? 0 : 1;
}

int CheckPicture(const Image& shot, const Image& ref) {
  Layout l(shot);
  int bad = 0;
  for (int y = 0; y < ref.H; ++y)
    for (int x = 0; x < ref.W; ++x) {
      int sx = l.OffX + (1 + x) * l.Scale, sy = l.OffY + (13 + y) * l.Scale;
      if (!(shot.At(sx, sy) == ref.At(x, y))) ++bad;
    }
  std::printf("picture area: %d of %d pixels differ\n", bad, ref.W * ref.H);
  return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_shot_check text|colour|picture SHOT.png ...\n");
    return 2;
  }
  Image shot;
  if (!LoadPng(argv[2], shot)) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  std::string mode = argv[1];
  if (mode == "text" && argc == 9)
    return CheckText(shot, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv[6], std::atoi(argv[7]),
                     std::atoi(argv[8]));
  if (mode == "colour" && argc == 6) return CheckColour(shot, std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
  if (mode == "picture" && argc == 4) {
    Image ref;
    if (!LoadPng(argv[3], ref)) {
      std::fprintf(stderr, "cannot read %s\n", argv[3]);
      return 2;
    }
    return CheckPicture(shot, ref);
  }
  std::fprintf(stderr, "window_shot_check: bad arguments\n");
  return 2;
}
