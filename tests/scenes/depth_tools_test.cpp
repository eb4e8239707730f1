// Blur, levels and inversion against small maps worked by hand, and the
// exact distance transform behind the bevel.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "scenes/depth_tools.h"
#include "scenes/distance_transform.h"

namespace px::scenes::test {
namespace {

DepthImage Row(std::vector<uint16_t> z) {
  DepthImage d(static_cast<int>(z.size()), 1);
  d.Z = std::move(z);
  return d;
}

TEST(DepthTools, GaussianBlurSpreadsAPointAndKeepsEdgesAndFlats) {
  // Radius 3: sigma 1, weights e^(-k^2/2) for k = 0..3, 1, .606531,
  // .135335, .011109, over their total 2.505950: .399050, .242036, .054006,
  // .004433. 60000 times each.
  DepthImage point = Row({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  point.Z[5] = 60000;
  GaussianBlur(point, 3);
  EXPECT_EQ(point.Z, (std::vector<uint16_t>{0, 0, 266, 3240, 14522, 23943, 14522, 3240, 266, 0, 0}));

  // An edge at the border: the level beyond the picture is the edge's own,
  // so a step at the left end spreads only inwards.
  DepthImage step = Row({10000, 10000, 0, 0, 0, 0});
  GaussianBlur(step, 3);
  // Dot 0 takes 10000 from the three dots continued to its left, itself and
  // dot 1: .004433 + .054006 + .242036 + .399050 + .242036 = .941561.
  EXPECT_EQ(step.Z[0], 9416);
  EXPECT_EQ(step.Z[5], 0);

  // A flat picture stays flat, in two dimensions.
  DepthImage flat(7, 5);
  for (auto& z : flat.Z) z = 31234;
  GaussianBlur(flat, 2.5);
  for (auto z : flat.Z) EXPECT_EQ(z, 31234);

  // Below half a dot nothing changes.
  DepthImage same = Row({1, 5000, 9});
  GaussianBlur(same, 0.4);
  EXPECT_EQ(same.Z, (std::vector<uint16_t>{1, 5000, 9}));
}

TEST(DepthTools, LevelsStretchClampAndBend) {
  struct Case {
    const char* Text;
    std::vector<uint16_t> In, Out;
  };
  const Case cases[] = {
      // 0.2:0.8 (13107 and 52428 of 65535): below far, above near, between
      // them (v / 65535 - 0.2) / 0.6; 16384 -> .083340, 32768 -> .500013.
      {"0.2:0.8", {6000, 13107, 16384, 32768, 52428, 60000}, {0, 0, 5462, 32768, 65535, 65535}},
      // Gamma 2 in the whole range: t^(1/2); 0.25 -> 0.5.
      {"0:1:2", {0, 16384, 65535}, {0, 32768, 65535}},
      // Auto: 1000..3000 becomes 0..65535.
      {"auto", {1000, 2000, 3000}, {0, 32768, 65535}},
      // Auto on one level changes nothing.
      {"auto", {777, 777}, {777, 777}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Levels levels;
    std::string error;
    ASSERT_TRUE(ParseLevels(c.Text, levels, error)) << error;
    DepthImage d = Row(c.In);
    ApplyLevels(d, levels);
    EXPECT_EQ(d.Z, c.Out);
  }
  DepthImage d = Row({0, 1, 65535});
  Invert(d);
  EXPECT_EQ(d.Z, (std::vector<uint16_t>{65535, 65534, 0}));
}

TEST(DepthTools, LevelsOfAWrongFormAreRefused) {
  for (const char* text : {"", "0.5", "0.2:0.1", "0:1:0", "0:1:-1", "a:b", "0:1.5", "-0.1:1", "0:1:2:3", "0.1:",
                           "auto:1", "0:1:nan"}) {
    SCOPED_TRACE(text);
    Levels levels;
    std::string error;
    EXPECT_FALSE(ParseLevels(text, levels, error));
    EXPECT_NE(error.find('"'), std::string::npos);
  }
}

TEST(DistanceTransform, IsTheExactEuclideanDistanceToTheNearestOutsideDot) {
  // By hand: a 5 x 5 block inside a 7 x 7 picture; the centre is 3 from the
  // border ring, the block's corner dots 1.
  std::vector<uint8_t> block(49, 0);
  for (int y = 1; y < 6; ++y)
    for (int x = 1; x < 6; ++x) block[y * 7 + x] = 1;
  const std::vector<float> d = SquaredDistanceToOutside(block, 7, 7);
  EXPECT_FLOAT_EQ(d[3 * 7 + 3], 9);
  EXPECT_FLOAT_EQ(d[1 * 7 + 1], 1);
  EXPECT_FLOAT_EQ(d[2 * 7 + 2], 4);
  EXPECT_FLOAT_EQ(d[0], 0);

  // Random masks against the search over every outside dot.
  std::mt19937 random(3);
  for (int round = 0; round < 20; ++round) {
    const int w = 5 + random() % 30, h = 5 + random() % 30;
    std::vector<uint8_t> mask(w * h);
    for (auto& m : mask) m = random() % 10 < 8;
    mask[random() % mask.size()] = 0;
    const std::vector<float> got = SquaredDistanceToOutside(mask, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        long best = 1L << 40;
        for (int v = 0; v < h; ++v)
          for (int u = 0; u < w; ++u)
            if (!mask[v * w + u]) best = std::min(best, long((x - u) * (x - u) + (y - v) * (y - v)));
        ASSERT_FLOAT_EQ(got[y * w + x], mask[y * w + x] ? float(best) : 0.0f) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace px::scenes::test
