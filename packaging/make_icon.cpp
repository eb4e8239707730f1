// Draws the program's icon as a PNG: a small red/green random-dot anaglyph
// whose hidden square floats in front of the dotted field, on a dark tile
// with rounded corners. Run at build time for each icon size:
//   px_make_icon SIZE OUT.png
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Rgba {
  uint8_t R = 0, G = 0, B = 0, A = 0;
};

// Same dots every build: a fixed linear congruential sequence.
struct Dots {
  uint32_t State = 20261224u;
  bool Next() {
    State = State * 1664525u + 1013904223u;
    return (State >> 16) % 100 < 45;
  }
};

bool WritePng(const std::string& path, int size, const std::vector<Rgba>& pixels) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
      png_write_row(png, reinterpret_cast<png_const_bytep>(&pixels[static_cast<std::size_t>(y * size)]));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "usage: px_make_icon SIZE OUT.png (SIZE 16..1024)\n");
    return 2;
  }
  // The field is a grid of cells, one random dot each; the right eye's copy
  // is the left one with the middle square moved two cells to the left.
  const int cells = 24;
  const int shift = 2;
  std::vector<uint8_t> left(cells * cells), right(cells * cells);
  Dots dots;
  for (int c = 0; c < cells * cells; ++c) left[static_cast<std::size_t>(c)] = dots.Next();
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x) {
      bool inside = y >= 7 && y < 17 && x >= 7 && x < 17 + shift;
      int from = inside && x + shift < cells ? x + shift : x;
      right[static_cast<std::size_t>(y * cells + x)] = left[static_cast<std::size_t>(y * cells + from)];
    }

  std::vector<Rgba> pixels(static_cast<std::size_t>(size * size));
  const double margin = size / 16.0;
  const double corner = size / 6.0;
  const double field = size - 2 * margin;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Rounded tile: distance to the corner circle's centre decides.
      double px = x + 0.5, py = y + 0.5;
      double cx = px < margin + corner ? margin + corner : px > size - margin - corner ? size - margin - corner : px;
      double cy = py < margin + corner ? margin + corner : py > size - margin - corner ? size - margin - corner : py;
      double dx = px - cx, dy = py - cy;
      if (px < margin || py < margin || px > size - margin || py > size - margin || dx * dx + dy * dy > corner * corner)
        continue;
      int gx = static_cast<int>((px - margin) / field * cells);
      int gy = static_cast<int>((py - margin) / field * cells);
      if (gx >= cells) gx = cells - 1;
      if (gy >= cells) gy = cells - 1;
      std::size_t i = static_cast<std::size_t>(gy * cells + gx);
      Rgba& p = pixels[static_cast<std::size_t>(y * size + x)];
      p = Rgba{24, 24, 40, 255};
      if (left[i]) p.R = 230;
      if (right[i]) p.G = 200;
    }
  if (!WritePng(argv[2], size, pixels)) {
    std::fprintf(stderr, "px_make_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
