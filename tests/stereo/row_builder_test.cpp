// The chains of one row against a plain rendering of the method: every
// column's pair placed around it, kept out when either eye's ray meets the
// surface at any distance (no bounds, no blocks, no shortcuts), the links
// kept as chains the same way. The builder's cuts must change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "stereo/geometry.h"
#include "stereo/row_builder.h"
#include "stereo/row_painter.h"
#include "stereo/row_random.h"

namespace px::stereo::test {
namespace {

std::vector<int32_t> PlainChains(const DepthTables& t, const std::vector<uint16_t>& lv, bool hidden, int roundUp) {
  const int w = static_cast<int>(lv.size());
  const auto level = [&](int i) { return i >= 0 && i < w ? int64_t{lv[static_cast<std::size_t>(i)]} : 0; };
  std::vector<int32_t> same(lv.size());
  for (int x = 0; x < w; ++x) same[static_cast<std::size_t>(x)] = x;
  for (int x = 0; x < w; ++x) {
    const int z = lv[static_cast<std::size_t>(x)];
    const int s = t.Sep[static_cast<std::size_t>(z)];
    int left = x - ((s + roundUp) >> 1);
    int right = left + s;
    if (left < 0 || right >= w) continue;
    bool seen = true;
    // Beyond the near plane no surface can meet the ray.
    for (int64_t d = 1; hidden && seen; ++d) {
      const int64_t ray = z * int64_t{RayScale} + d * t.RayStep[static_cast<std::size_t>(z)];
      if (ray > int64_t{MaxLevel} * RayScale) break;
      const int i = static_cast<int>(d);
      if (level(x + i) * RayScale >= ray || level(x - i) * RayScale >= ray) seen = false;
    }
    if (!seen) continue;
    for (int k = same[static_cast<std::size_t>(left)]; k != left && k != right; k = same[static_cast<std::size_t>(left)]) {
      if (k < right) {
        left = k;
      } else {
        left = right;
        right = k;
      }
    }
    same[static_cast<std::size_t>(left)] = right;
  }
  return same;
}

TEST(RowBuilder, ChainsMatchThePlainMethod) {
  std::mt19937 random(11);
  struct Shape {
    std::string Name;
    double Dpi;
    int Width;
    // Level of column x; steep says how fast the slowest ray rises a column,
    // in levels, so that shapes can sit just below or just above it.
    std::function<int(int, double)> Level;
  };
  const auto clampLevel = [](double v) { return static_cast<int>(std::clamp(v, 0.0, double{MaxLevel})); };
  // Up and down at slope levels a column, as high as the depth goes.
  const auto zigzag = [](int x, int slope) {
    const int half = MaxLevel / std::max(1, slope), k = x % (2 * half);
    return slope * (k < half ? k : 2 * half - k);
  };
  const Shape shapes[] = {
      {"gentle waves", 300, 3001,
       [&](int x, double) { return clampLevel(1500 + 1200 * std::sin(x / 90.0)); }},
      {"ramp just below the slowest ray", 300, 2003,
       [&](int x, double rise) { return zigzag(x, static_cast<int>(std::ceil(rise)) - 1); }},
      {"ramp just steep enough", 300, 2003,
       [&](int x, double rise) { return zigzag(x, static_cast<int>(std::ceil(rise))); }},
      {"ramp twice as steep", 300, 2003,
       [&](int x, double rise) { return zigzag(x, 2 * static_cast<int>(std::ceil(rise))); }},
      // Steep one way only: a row is steep whichever way its levels step.
      {"a steep rise", 300, 2003,
       [&](int x, double rise) { return clampLevel(std::max(0, x - 900) * 2 * std::ceil(rise)); }},
      {"a steep fall", 300, 2003,
       [&](int x, double rise) { return clampLevel(MaxLevel - std::max(0, x - 900) * 2 * std::ceil(rise)); }},
      {"cliffs", 150, 1501,
       [&](int x, double) { return (x / 120) % 3 == 1 ? MaxLevel : (x / 120) % 3 == 2 ? MaxLevel / 2 : 0; }},
      {"noise", 72, 997, [&](int, double) { return static_cast<int>(random() % DepthLevels); }},
      {"a near spike on far waves", 600, 9007,
       [&](int x, double) { return x > 4000 && x < 4010 ? MaxLevel : clampLevel(300 + 200 * std::sin(x / 50.0)); }},
      {"narrower than a separation", 300, 5, [&](int x, double) { return 100 * x; }},
      {"one column", 300, 1, [&](int, double) { return MaxLevel; }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.Name);
    Geometry g;
    g.Dpi = shape.Dpi;
    const DepthTables t = MakeTables(g);
    const double rise = static_cast<double>(t.SlowestStep) / RayScale;
    std::vector<uint16_t> lv(static_cast<std::size_t>(shape.Width));
    for (int x = 0; x < shape.Width; ++x) lv[static_cast<std::size_t>(x)] = static_cast<uint16_t>(shape.Level(x, rise));
    for (bool hidden : {true, false}) {
      RowBuilder builder(t, shape.Width, hidden);
      // Several rows through one builder: nothing of a row may stay behind.
      for (uint64_t row = 0; row < 4; ++row) {
        std::copy(lv.begin(), lv.end(), builder.Levels());
        RowRandom rng(5, row), copy = rng;
        builder.Link(rng);
        const int roundUp = static_cast<int>(copy.Bit());
        ASSERT_EQ(builder.Same(), PlainChains(t, lv, hidden, roundUp)) << "hidden " << hidden << ", row " << row;
      }
    }
  }
}

// The comparison proves something about the walk only if hidden and plain
// linking differ on the steep shapes: a row that rises more slowly than any
// ray hides nothing, one twice as steep does.
TEST(RowBuilder, SteepRowsHideWhatGentleRowsShow) {
  Geometry g;
  const DepthTables t = MakeTables(g);
  const int step = static_cast<int>(std::ceil(static_cast<double>(t.SlowestStep) / RayScale));
  for (int slope : {step - 1, 2 * step}) {
    std::vector<uint16_t> lv(2003);
    const int half = MaxLevel / slope;
    for (std::size_t x = 0; x < lv.size(); ++x) {
      const int k = static_cast<int>(x % (2 * half));
      lv[x] = static_cast<uint16_t>(slope * (k < half ? k : 2 * half - k));
    }
    const bool differs = PlainChains(t, lv, true, 0) != PlainChains(t, lv, false, 0);
    EXPECT_EQ(differs, slope != step - 1) << "slope " << slope;
  }
}

// A texture's value for every pixel: the pattern at the member of its linked
// set nearest the middle of the row, the right one of two as near; with the
// pattern counting columns (and factor columns of the row to each), the row
// names each pixel's anchor.
TEST(RowBuilder, TextureAnchorsAreTheMembersNearestTheMiddle) {
  Geometry g;
  g.Dpi = 72;
  const DepthTables t = MakeTables(g);
  for (int factor : {1, 3}) {
    for (int width : {901, 1000}) {
      SCOPED_TRACE(std::to_string(width) + " wide, factor " + std::to_string(factor));
      RowBuilder builder(t, width, true);
      // Waves with a near block: long chains, some cut by the block's edges.
      for (int x = 0; x < width; ++x)
        builder.Levels()[x] = static_cast<uint16_t>(x > 300 && x < 340 ? MaxLevel : 2000 + 1500 * std::sin(x / 40.0));
      RowRandom rng(1, 2);
      builder.Link(rng);
      std::vector<uint32_t> pattern(static_cast<std::size_t>(width / factor + 1));
      for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint32_t>(i);
      std::vector<uint32_t> out(static_cast<std::size_t>(width));
      builder.ColourFromCentre(pattern.data(), factor, out.data());
      // Each set by its rightmost member, following the links.
      const std::vector<int32_t>& same = builder.Same();
      const auto rootOf = [&](int x) {
        while (same[static_cast<std::size_t>(x)] != x) x = same[static_cast<std::size_t>(x)];
        return x;
      };
      const int middle = width / 2;
      std::vector<int> nearest(static_cast<std::size_t>(width), -1);
      for (int x = 0; x < width; ++x) {
        int& a = nearest[static_cast<std::size_t>(rootOf(x))];
        if (a < 0 || std::abs(x - middle) <= std::abs(a - middle)) a = x;
      }
      int linked = 0;
      for (int x = 0; x < width; ++x) {
        const int a = nearest[static_cast<std::size_t>(rootOf(x))];
        linked += a != x;
        ASSERT_EQ(out[static_cast<std::size_t>(x)], static_cast<uint32_t>(a / factor)) << "column " << x;
      }
      EXPECT_GT(linked, width / 2) << "the row should be mostly linked";
    }
  }
}

// An oversampled row of greys is filtered down to the means of its built
// pixels: each output pixel the palette's index of the rounded mean of the
// n pixels the builder made for it, drawn from the row's stream as the
// painter draws them. 37 columns (four at a time and one alone), black and
// white dots and five greys.
TEST(RowPainter, OversampledRowsAreTheMeansOfTheirBuiltPixels) {
  constexpr int W = 37, H = 3;
  DepthMap map{W, H, 255, {}, {}};
  for (int i = 0; i < W * H; ++i) map.Z8.push_back(static_cast<uint8_t>(128 + 120 * std::sin(i / 5.0)));
  // Dots at densities from almost none to almost all: the dots of a row
  // are thresholded sixteen at a time.
  for (int n : {2, 3, 4, 8})
    for (int density : {-1, 1, 125, 255}) {
      const bool grey = density < 0;
      SCOPED_TRACE("oversampled " + std::to_string(n) + (grey ? ", five greys" : ", dots of " + std::to_string(density)));
      StereogramSettings s;
      if (!grey) s.Dots.Density = static_cast<uint8_t>(density);
      s.Geo.Dpi = 20;
      s.Width = W;
      s.Height = H;
      s.Seed = 7;
      s.Oversample = n;
      s.Indexed = true;
      if (grey) {
        s.Dots.What = Pattern::Kind::Grey;
        s.Dots.Levels = 5;
      }
      const DepthTables t = MakeTables(BuiltGeometry(s));
      RowPainter painter(map, s, t, PixelFormat::Indexed);
      RowPainter greyPainter(map, s, t, PixelFormat::Grey8);
      const DepthSampler sampler(map, W, H, Scaling::Bilinear, false, false, n);
      RowBuilder builder(t, W * n, true);
      const RandomPatternRow pattern(s.Dots);
      const std::array<uint8_t, 256>& index = ColoursOf(s).GreyIndex;
      std::vector<float> scratch;
      for (int y = 0; y < H; ++y) {
        std::vector<uint8_t> out(W), greys(W);
        painter.Paint(y, out.data());
        greyPainter.Paint(y, greys.data());
        RowRandom rng(s.Seed, static_cast<uint64_t>(y));
        sampler.Row(y, builder.Levels(), scratch);
        builder.Link(rng);
        RandomPatternRow drawn = pattern;
        drawn.Start(rng);
        std::vector<uint32_t> built(static_cast<std::size_t>(W * n));
        builder.ColourPattern(drawn, n, built.data());
        for (int x = 0; x < W; ++x) {
          uint32_t sum = 0;
          for (int k = 0; k < n; ++k) sum += built[static_cast<std::size_t>(x * n + k)] & 0xFF;
          const uint32_t mean = (sum + static_cast<uint32_t>(n / 2)) / static_cast<uint32_t>(n);
          EXPECT_EQ(out[static_cast<std::size_t>(x)], index[mean]) << "row " << y << ", column " << x;
          EXPECT_EQ(greys[static_cast<std::size_t>(x)], mean) << "grey row " << y << ", column " << x;
        }
      }
    }
}

}  // namespace
}  // namespace px::stereo::test
