#include "stereo/texture_fit.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace px::stereo {
namespace {

struct ImageFree {
  void operator()(pixman_image_t* i) const { pixman_image_unref(i); }
};
using Image = std::unique_ptr<pixman_image_t, ImageFree>;

struct FittedSize {
  int Width = 0, Height = 0;  // the whole tile
  int Rows = 0;               // the rows made of it
};

FittedSize SizeOf(const ColourTexture& t, int tileWidth, int rows) {
  FittedSize f;
  f.Width = tileWidth;
  const double h = std::round(static_cast<double>(t.Height) * tileWidth / t.Width);
  f.Height = static_cast<int>(std::clamp(h, 1.0, 2.0 * MaxFittedTexturePixels));
  f.Rows = std::max(1, std::min(f.Height, rows));
  return f;
}

}  // namespace

int TileWidth(const Pattern& p, const Geometry& g) {
  switch (p.Fit) {
    case Pattern::TileFit::FarSeparation: return FarSeparation(g);
    case Pattern::TileFit::Width: return p.TileWidth;
    case Pattern::TileFit::Own: break;
  }
  return p.Texture ? p.Texture->Width : 0;
}

std::string CheckTextureFit(const ColourTexture& t, int tileWidth, int rows) {
  if (tileWidth < 1) return "a texture tile " + std::to_string(tileWidth) + " dots wide: it must be at least 1";
  const FittedSize f = SizeOf(t, tileWidth, rows);
  if (static_cast<long long>(f.Width) * f.Rows > MaxFittedTexturePixels)
    return "the texture fitted to a tile " + std::to_string(tileWidth) + " dots wide would be " +
           std::to_string(f.Width) + " x " + std::to_string(f.Rows) + " dots: too large";
  return "";
}

namespace {

// Rows y0 to y1 of the fitted texture into out (those rows only). Each strip
// has pixman images of its own, so strips may be made side by side; a row
// comes out the same in any strip, as pixman samples each destination row
// from its own place in the source.
void FitRows(const ColourTexture& t, const FittedSize& f, int y0, int y1, uint32_t* out) {
  // pixman reads the pixels in place (it does not write to a source).
  Image src(pixman_image_create_bits(PIXMAN_x8r8g8b8, t.Width, t.Height, const_cast<uint32_t*>(t.Rgb.data()),
                                     t.Width * 4));
  Image dst(pixman_image_create_bits(PIXMAN_x8r8g8b8, f.Width, y1 - y0, out, f.Width * 4));
  if (!src || !dst) throw std::bad_alloc();
  // Source pixels per picture dot, across and down.
  const double sx = static_cast<double>(t.Width) / f.Width, sy = static_cast<double>(t.Height) / f.Height;
  pixman_transform_t scale;
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
  pixman_image_set_transform(src.get(), &scale);
  pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_NORMAL);
  // Growing, a cubic through the source pixels, seen through a box one dot
  // wide; shrinking, a Lanczos window as wide as the pixels one dot covers.
  const auto sample = [](double s) { return s > 1 ? PIXMAN_KERNEL_LANCZOS3 : PIXMAN_KERNEL_BOX; };
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(std::max(1.0, sx)), pixman_double_to_fixed(std::max(1.0, sy)),
      PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, sample(sx), sample(sy), 4, 4);
  if (!params) throw std::bad_alloc();
  const bool set = pixman_image_set_filter(src.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
  std::free(params);
  if (!set) throw std::bad_alloc();
  // The strip's first row is row y0 of the whole: the source is read from y0.
  pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), 0, y0, 0, 0, 0, 0, f.Width, y1 - y0);
  const std::size_t n = static_cast<std::size_t>(f.Width) * static_cast<std::size_t>(y1 - y0);
  for (std::size_t i = 0; i < n; ++i) out[i] &= 0xFFFFFFu;
}

}  // namespace

ColourTexture FittedFrame(const ColourTexture& t, int tileWidth, int rows) {
  const FittedSize f = SizeOf(t, tileWidth, rows);
  ColourTexture out;
  out.Width = f.Width;
  out.Height = f.Rows;
  out.Rgb.assign(static_cast<std::size_t>(f.Width) * static_cast<std::size_t>(f.Rows), 0);
  return out;
}

void FitTextureRows(const ColourTexture& t, int tileWidth, ColourTexture& fitted, int y0, int y1) {
  const FittedSize f = SizeOf(t, tileWidth, fitted.Height);
  uint32_t* out = fitted.Rgb.data() + static_cast<std::size_t>(y0) * f.Width;
  if (f.Width == t.Width && f.Height == t.Height) {
    std::copy(t.Rgb.begin() + static_cast<long>(y0) * t.Width, t.Rgb.begin() + static_cast<long>(y1) * t.Width, out);
    return;
  }
  FitRows(t, f, y0, y1, out);
}

}  // namespace px::stereo
