// Scaling the depth picture to the output: fitted whole, centred, the border
// at the far plane; crisp or bilinear steps; turned over for --invert and
// --cross.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "stereo/depth_map.h"
#include "stereo/geometry.h"
#include "stereo/stereogram.h"

namespace px::stereo::test {
namespace {

TEST(DepthSampler, FitsScalesAndTurnsTheDepth) {
  // A map of two samples, far and near, into 8 x 8: fitted as 8 x 4 in rows
  // 2..5. Bilinear sample centres fall at x / 4 - 0.375 of the map.
  const DepthMap map{2, 1, 255, {0, 255}, {}};
  constexpr uint16_t M = MaxLevel;
  struct Case {
    const char* Name;
    Scaling How;
    bool Invert, Cross;
    std::vector<uint16_t> Inside, Border;
  };
  const Case cases[] = {
      {"bilinear", Scaling::Bilinear, false, false, {0, 0, 512, 1536, 2559, 3583, M, M}, std::vector<uint16_t>(8, 0)},
      {"nearest", Scaling::Nearest, false, false, {0, 0, 0, 0, M, M, M, M}, std::vector<uint16_t>(8, 0)},
      {"inverted", Scaling::Nearest, true, false, {M, M, M, M, 0, 0, 0, 0}, std::vector<uint16_t>(8, 0)},
      {"cross-eyed", Scaling::Nearest, false, true, {M, M, M, M, 0, 0, 0, 0}, std::vector<uint16_t>(8, M)},
      {"both", Scaling::Nearest, true, true, {0, 0, 0, 0, M, M, M, M}, std::vector<uint16_t>(8, M)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const DepthSampler sampler(map, 8, 8, c.How, c.Invert, c.Cross);
    std::vector<float> scratch;
    for (int y = 0; y < 8; ++y) {
      std::vector<uint16_t> row(8, 9999);
      sampler.Row(y, row.data(), scratch);
      EXPECT_EQ(row, y >= 2 && y < 6 ? c.Inside : c.Border) << "row " << y;
    }
  }
}

// Filling, the same map covers all 8 x 8: scaled to 16 x 8 and its outer
// quarters cut off, so every row holds the middle half of it.
TEST(DepthSampler, FillCoversThePictureAndCropsTheSides) {
  const DepthMap map{2, 1, 255, {0, 255}, {}};
  constexpr uint16_t M = MaxLevel;
  const DepthSampler sampler(map, 8, 8, Scaling::Nearest, false, false, 1, Fit::Fill);
  std::vector<float> scratch;
  for (int y = 0; y < 8; ++y) {
    std::vector<uint16_t> row(8, 9999);
    sampler.Row(y, row.data(), scratch);
    EXPECT_EQ(row, (std::vector<uint16_t>{0, 0, 0, 0, M, M, M, M})) << "row " << y;
  }
  // Twice finer across for oversampling: the same, each column twice.
  const DepthSampler fine(map, 8, 8, Scaling::Nearest, false, false, 2, Fit::Fill);
  std::vector<uint16_t> row(16, 9999);
  fine.Row(3, row.data(), scratch);
  EXPECT_EQ(row, (std::vector<uint16_t>{0, 0, 0, 0, 0, 0, 0, 0, M, M, M, M, M, M, M, M}));
}

// A map held a byte a sample gives the rows the same map gives at two bytes,
// for both scalings, turned over or not, shrunk and enlarged.
TEST(DepthSampler, NarrowSamplesGiveTheRowsOfWideOnes) {
  DepthMap wide{7, 5, 200, {}, {}}, narrow{7, 5, 200, {}, {}};
  for (int i = 0; i < 35; ++i) {
    wide.Z.push_back(static_cast<uint16_t>(i * 37 % 201));
    narrow.Z8.push_back(static_cast<uint8_t>(i * 37 % 201));
  }
  for (Scaling scaling : {Scaling::Bilinear, Scaling::Nearest})
    for (bool invert : {false, true})
      for (int size : {3, 16}) {
        SCOPED_TRACE(std::to_string(size) + (invert ? " inverted" : "") +
                     (scaling == Scaling::Nearest ? " nearest" : " bilinear"));
        const DepthSampler a(wide, size, size, scaling, invert, false), b(narrow, size, size, scaling, invert, false);
        std::vector<uint16_t> rowA(static_cast<std::size_t>(size)), rowB(rowA.size());
        std::vector<float> scratch;
        for (int y = 0; y < size; ++y) {
          a.Row(y, rowA.data(), scratch);
          b.Row(y, rowB.data(), scratch);
          EXPECT_EQ(rowA, rowB) << "row " << y;
        }
      }
}

// At the picture's own size every level comes from one sample whole; it is
// the level that blending equal samples gives: the same map with each
// sample doubled across and down, halved back to the picture's size, lands
// between two equal samples everywhere.
TEST(DepthSampler, AMapAtThePicturesSizeGivesTheLevelsOfBlendedEqualSamples) {
  DepthMap own{9, 4, 1000, {}, {}}, doubled{18, 8, 1000, {}, {}};
  for (int i = 0; i < 36; ++i) own.Z.push_back(static_cast<uint16_t>(i * 211 % 1001));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 18; ++x) doubled.Z.push_back(own.Z[static_cast<std::size_t>(y / 2 * 9 + x / 2)]);
  for (bool invert : {false, true}) {
    SCOPED_TRACE(invert ? "inverted" : "as it is");
    const DepthSampler a(own, 9, 4, Scaling::Bilinear, invert, false), b(doubled, 9, 4, Scaling::Bilinear, invert, false);
    std::vector<uint16_t> rowA(9), rowB(9);
    std::vector<float> scratch;
    for (int y = 0; y < 4; ++y) {
      a.Row(y, rowA.data(), scratch);
      b.Row(y, rowB.data(), scratch);
      EXPECT_EQ(rowA, rowB) << "row " << y;
    }
  }
}

// Oversampled n times across, a row of a map at the picture's width is the
// row of an n times wider picture sampled once: both take the same source
// coordinates (a map one row high gives every row of the wider picture).
TEST(DepthSampler, OversampledRowsAreThoseOfAWiderPicture) {
  for (int w : {13, 40}) {
    DepthMap map{w, 1, 1000, {}, {}};
    for (int i = 0; i < w; ++i) map.Z.push_back(static_cast<uint16_t>(i * 389 % 1001));
    for (int n = 2; n <= MaxOversample; ++n) {
      for (bool invert : {false, true}) {
        SCOPED_TRACE(std::to_string(w) + " samples oversampled " + std::to_string(n) + (invert ? ", inverted" : ""));
        const DepthSampler fine(map, w, 1, Scaling::Bilinear, invert, false, n);
        const DepthSampler wide(map, w * n, n, Scaling::Bilinear, invert, false);
        std::vector<uint16_t> a(static_cast<std::size_t>(w * n)), b(a.size());
        std::vector<float> scratch;
        fine.Row(0, a.data(), scratch);
        wide.Row(0, b.data(), scratch);
        EXPECT_EQ(a, b);
      }
    }
  }
}

// A map narrower than the picture, by a whole factor or not: each column
// between its two samples at its own weight, truncated, as one column alone
// works it out (columns of the same two samples are made together).
TEST(DepthSampler, AMapScaledUpGivesEachColumnsBlend) {
  for (int w : {13, 40}) {
    DepthMap map{w, 1, 1000, {}, {}};
    for (int i = 0; i < w; ++i) map.Z.push_back(static_cast<uint16_t>(i * 389 % 1001));
    const auto blend = [&](int i) {
      return std::clamp(static_cast<float>(map.Z[static_cast<std::size_t>(i)]) / 1000.0f, 0.0f, 1.0f) *
                 static_cast<float>(MaxLevel) +
             0.5f;
    };
    for (int width : {2 * w, 3 * w, 4 * w, 5 * w, 8 * w, w * 43 / 9, w * 93 / 10, w * 3 / 2}) {
      SCOPED_TRACE(std::to_string(w) + " samples to " + std::to_string(width));
      // Square: fitted whole, the map spans the width in the middle rows.
      const DepthSampler sampler(map, width, width, Scaling::Bilinear, false, false);
      std::vector<uint16_t> row(static_cast<std::size_t>(width));
      std::vector<float> scratch;
      sampler.Row(width / 2, row.data(), scratch);
      for (int x = 0; x < width; ++x) {
        const double c = std::clamp((x + 0.5) * w / width - 0.5, 0.0, w - 1.0);
        const int i = static_cast<int>(c);
        const float weight = i == w - 1 ? 0.0f : static_cast<float>(c - i);
        const float a = blend(i), next = blend(std::min(i + 1, w - 1));
        ASSERT_EQ(row[static_cast<std::size_t>(x)], static_cast<uint16_t>(a + (next - a) * weight)) << "column " << x;
      }
    }
  }
}

// Rows between two source rows blend them, and rows at one take it whole:
// with the map's samples doubled across (after a first one alone), a column
// whose two source samples are a pair has the level of that pair's blend,
// in single precision as written here, turned over when asked. Fourteen
// samples a row (four at a time and two alone), bytes and two-byte samples,
// four times enlarged.
TEST(DepthSampler, RowsBlendTheirSourceRows) {
  constexpr int Pairs = 6, W = 2 * Pairs + 2;
  for (bool narrow : {true, false})
    for (bool invert : {false, true}) {
      SCOPED_TRACE(std::string(narrow ? "bytes" : "two bytes") + (invert ? ", inverted" : ""));
      DepthMap map{W, 2, 255, {}, {}};
      std::vector<int> pair;  // per row, per pair
      for (int i = 0; i < 2 * Pairs; ++i) pair.push_back(i * 97 % 256);
      for (int i = 0; i < 2 * W; ++i) {
        const int y = i / W, x = i % W;  // samples 1 and 2 are pair 0, ...
        const int v = x == 0 || x == W - 1 ? 255 - y * 100 : pair[static_cast<std::size_t>(y * Pairs + (x - 1) / 2)];
        if (narrow) map.Z8.push_back(static_cast<uint8_t>(v));
        else map.Z.push_back(static_cast<uint16_t>(v));
      }
      // Rows and columns at (n + 0.5) / 4 - 0.5 of the map: row 2 an eighth
      // of the way from source row 0 to row 1, row 5 seven eighths, rows 0
      // and 7 beyond the first and last; columns 8k + 7 and 8k + 8 between
      // the two samples of pair k.
      const DepthSampler sampler(map, 4 * W, 8, Scaling::Bilinear, invert, false);
      std::vector<float> scratch;
      for (const auto& [y, wy] : {std::pair{0, 0.0f}, std::pair{2, 0.125f}, std::pair{5, 0.875f}, std::pair{7, 1.0f}}) {
        std::vector<uint16_t> row(4 * W);
        sampler.Row(y, row.data(), scratch);
        for (int k = 0; k < Pairs; ++k) {
          const float a = static_cast<float>(pair[static_cast<std::size_t>(k)]) / 255.0f;
          const float b = static_cast<float>(pair[static_cast<std::size_t>(Pairs + k)]) / 255.0f;
          const float z = wy == 1.0f ? b : a + (b - a) * wy;
          const auto level = static_cast<uint16_t>((invert ? 1.0f - z : z) * static_cast<float>(MaxLevel) + 0.5f);
          for (int x : {8 * k + 7, 8 * k + 8}) EXPECT_EQ(row[static_cast<std::size_t>(x)], level) << "row " << y << ", column " << x;
        }
      }
    }
}

}  // namespace
}  // namespace px::stereo::test
