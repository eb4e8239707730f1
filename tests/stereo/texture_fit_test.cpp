// A texture fitted to its tile: the same dots as pixman's own separable
// convolution of the texture scaled and repeated, which is the filter the
// fit is defined by, for textures grown and shrunk, rows made in strips.
#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "stereo/texture_fit.h"

namespace px::stereo::test {
namespace {

// Rows y0 to y1 of the tile as pixman composites them.
std::vector<uint32_t> PixmanRows(const ColourTexture& t, int width, int height, int y0, int y1) {
  std::vector<uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(y1 - y0));
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, t.Width, t.Height,
                                                 const_cast<uint32_t*>(t.Rgb.data()), t.Width * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, y1 - y0, out.data(), width * 4);
  const double sx = static_cast<double>(t.Width) / width, sy = static_cast<double>(t.Height) / height;
  pixman_transform_t scale;
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
  pixman_image_set_transform(src, &scale);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
  const auto sample = [](double s) { return s > 1 ? PIXMAN_KERNEL_LANCZOS3 : PIXMAN_KERNEL_BOX; };
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(std::max(1.0, sx)), pixman_double_to_fixed(std::max(1.0, sy)),
      PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, sample(sx), sample(sy), 4, 4);
  pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
  std::free(params);
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, y0, 0, 0, 0, 0, width, y1 - y0);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  for (uint32_t& p : out) p &= 0xFFFFFF;
  return out;
}

TEST(TextureFit, DotsAreThoseOfPixmansConvolution) {
  std::mt19937 rng(5);
  // Random sizes, and a few that matter: shrunk so far that the kernel is
  // worked out dot by dot, grown many times, one pixel, a single column.
  struct Size {
    int W, H, Tile;
  };
  std::vector<Size> sizes = {{300, 200, 4}, {7, 5, 180}, {1, 1, 9}, {1, 40, 3}, {256, 256, 190}};
  for (int i = 0; i < 60; ++i)
    sizes.push_back({1 + static_cast<int>(rng() % 200), 1 + static_cast<int>(rng() % 200), 1 + static_cast<int>(rng() % 260)});
  for (const Size& s : sizes) {
    ColourTexture t;
    t.Width = s.W;
    t.Height = s.H;
    for (int i = 0; i < s.W * s.H; ++i) t.Rgb.push_back(static_cast<uint32_t>(rng()) | 0xFF000000u);
    ColourTexture fitted = FittedFrame(t, s.Tile, 1 << 20);
    const int height = fitted.Height;
    SCOPED_TRACE(std::to_string(s.W) + " x " + std::to_string(s.H) + " to " + std::to_string(s.Tile) + " x " +
                 std::to_string(height));
    // In strips of any size, as the threads make them.
    for (int y0 = 0; y0 < height;) {
      const int y1 = std::min(height, y0 + 1 + static_cast<int>(rng() % 24));
      FitTextureRows(t, s.Tile, fitted, y0, y1);
      y0 = y1;
    }
    const std::vector<uint32_t> expected = PixmanRows(t, s.Tile, height, 0, height);
    ASSERT_EQ(fitted.Rgb.size(), expected.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) differ += fitted.Rgb[i] != expected[i];
    EXPECT_EQ(differ, 0u) << "dots that differ from pixman's";
  }
}

}  // namespace
}  // namespace px::stereo::test
