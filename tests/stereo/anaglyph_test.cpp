// Random-dot anaglyphs: the disparity recovered from the two colour layers,
// in size and in order (the far plane behind the paper, the near plane in
// front of it, through glasses with red over the left eye), and the layers
// each pair of glasses reads.
#include <gtest/gtest.h>

#include <cmath>

#include "picture_check.h"
#include "render_helper.h"

namespace px::stereo::test {
namespace {

// Far background, a plane half-way up and a near plane inside it.
Depth Terraces(int w, int h) {
  Depth d{w, h, std::vector<float>(static_cast<std::size_t>(w) * h, 0.0f)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float z = 0;
      if (x >= w / 5 && x < w - w / 5) z = 0.5f;
      if (x >= 2 * w / 5 && x < w - 2 * w / 5) z = 1.0f;
      d.Z[static_cast<std::size_t>(y) * w + x] = z;
    }
  return d;
}

// Disparity of depth z in dots, from the viewing geometry: with the middle of
// the depth range on the paper, a point (1/2 - z) mu D behind it projects
// E b / (D + b) apart.
int Disparity(const View& v, double z) {
  const double b = (0.5 - z) * v.Mu;
  return static_cast<int>(std::lround(v.E() * b / (1 + b)));
}

// At 150 DPI (E = 375 dots, mu 1/3): far +54 dots (the left eye's image to
// the left), the middle 0, near -75 (crossed).
TEST(Anaglyph, DisparityRecoveredFromTheLayersInSizeAndOrder) {
  View v;
  v.Dpi = 150;
  EXPECT_EQ(Disparity(v, 0), 54);
  EXPECT_EQ(Disparity(v, 0.5), 0);
  EXPECT_EQ(Disparity(v, 1), -75);
  const Depth d = Terraces(1400, 60);
  StereogramSettings s = SettingsFor(d, v, 8);
  s.Glasses = Anaglyph::RedCyan;
  const Dots p = Render(d, s);
  // Left image in red, right image in green (and blue).
  const auto left = [&](int x, int y) { return p.At(x, y) >> 16 & 0xFF; };
  const auto right = [&](int x, int y) { return p.At(x, y) >> 8 & 0xFF; };
  const int h = 4, rows = 2;
  long checked = 0, recovered = 0;
  for (const double z : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(z);
    // Columns of this terrace whose window, shifted by any disparity, stays on it.
    std::vector<int> columns;
    for (int c = 90; c < 1310; c += 2) {
      bool flat = true;
      for (int i = c - 80 - h; flat && i <= c + 80 + h; ++i) flat = d.At(i, 0) == z;
      if (flat) columns.push_back(c);
    }
    ASSERT_FALSE(columns.empty());
    for (int y = rows; y < d.Height - rows; y += 2)
      for (int c : columns) {
        int best = 0, bestCount = 1 << 30;
        for (int dd = -80; dd <= 60; ++dd) {
          int count = 0;
          for (int r = y - rows; r <= y + rows; ++r)
            for (int i = c - (dd >> 1) - h; i <= c - (dd >> 1) + h; ++i) count += left(i, r) != right(i + dd, r);
          if (count < bestCount) bestCount = count, best = dd;
        }
        ++checked;
        recovered += std::abs(best - Disparity(v, z)) <= 1;
      }
  }
  EXPECT_GE(static_cast<double>(recovered) / checked, 0.99) << recovered << " of " << checked;
}

TEST(Anaglyph, EachGlassesGetTheirLayers) {
  struct Case {
    Anaglyph Glasses;
    bool Green, Blue;  // the channels that carry the right eye's image
  };
  View v;
  v.Dpi = 72;
  const Depth d = Terraces(400, 20);
  for (const Case& c : {Case{Anaglyph::RedCyan, true, true}, Case{Anaglyph::RedGreen, true, false},
                        Case{Anaglyph::RedBlue, false, true}}) {
    StereogramSettings s = SettingsFor(d, v, 4);
    s.Glasses = c.Glasses;
    const Dots p = Render(d, s);
    long redOnly = 0;
    for (uint32_t px : p.V) {
      const uint32_t r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
      ASSERT_TRUE(r == 0 || r == 255);
      ASSERT_EQ(g, c.Green ? (c.Blue ? b : g) : 0u);
      ASSERT_EQ(b, c.Blue ? (c.Green ? g : b) : 0u);
      redOnly += r == 255 && g == 0 && b == 0;
    }
    // The layers differ where the two eyes see different dots.
    EXPECT_GT(redOnly, static_cast<long>(p.V.size() / 10));
  }
}

}  // namespace
}  // namespace px::stereo::test
