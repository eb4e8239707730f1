// The two screen views: what they draw, where, and which random draws they
// make.
#include <gtest/gtest.h>

#include <set>

#include "shell/viewer_frame.h"
#include "imaging/screen_renderers.h"
#include "imaging_rig.h"
#include "palette_png.h"

namespace px::test {
namespace {

// Picture area of the 640 x 480 viewer.
constexpr int AreaLeft = 1, AreaTop = 13, AreaWidth = 638, AreaHeight = 454;

// Number of seed steps from one seed to another (up to a limit).
int StepsBetween(uint32_t from, uint32_t to) {
  // Replays the generator step by step. Equal seeds give 0, and -1 means the target was not met
  // within 100,000 tries, far above the 259 and 1537 draws expected of one row.
  for (int n = 0; n < 100000; ++n) {
    if (from == to) return n;
    from = from * 134775813u + 1u;
  }
  return -1;
}

// Calls to a renderer need no decoded file here: the constructor sets the viewport to the picture
// area, columns 1 to 638 and rows 13 to 466, and Line fills the depth line by hand.
struct ViewRig : ImagingRig {
  ViewRig() {
    P.M.Gfx.SetViewport(AreaLeft, AreaTop, AreaLeft + AreaWidth - 1, AreaTop + AreaHeight - 1, true);
  }
  void Line(std::function<int(int)> depth) {
    // Only the first 512 entries are samples; the rest are cleared so that nothing from an earlier
    // line remains.
    for (int i = 0; i < 1025; ++i) P.Reader.DepthLine[i] = i < 512 ? static_cast<uint8_t>(depth(i)) : 0;
  }
  // Takes whole-screen coordinates, so callers add AreaLeft and AreaTop themselves.
  uint8_t Screen(int x, int y) const { return M.Gfx.Pixels()[y * Graphics::Width + x]; }
};

// Stays within 0 to 63 and changes at each sample, so a dot taken from the wrong column is likely
// to show. Ramp(10) = (70 + 2) % 64 = 8.
int Ramp(int i) { return (i * 7 + i / 5) % 64; }

TEST(Renderers, TheFirst28HandOversDrawNothingAndMakeNoDraws) {
  for (auto render : {RenderWhiteBlack, RenderAnaglyph}) {
    ViewRig rig;
    rig.Line(Ramp);
    // An unchanged generation is the test's sign that nothing was drawn.
    const uint64_t generation = rig.M.Gfx.Generation();
    rig.P.Synth.RandomSeed = 1234;
    for (int16_t n = 0; n < 28; ++n) {
      rig.P.Reader.LineCounter = n;
      render(rig.P);
    }
    EXPECT_EQ(rig.P.Synth.RandomSeed, 1234u);
    EXPECT_EQ(rig.M.Gfx.Generation(), generation);
    EXPECT_EQ(rig.P.Render.ScreenRow, 0);
    rig.P.Reader.LineCounter = 28;
    render(rig.P);
    EXPECT_EQ(rig.P.Render.ScreenRow, 1);
    EXPECT_NE(rig.M.Gfx.Generation(), generation);
  }
}

TEST(Renderers, WhiteBlackRepeatsEachDotOneSeparationToTheLeft) {
  ViewRig rig;
  rig.Line(Ramp);
  rig.P.Reader.LineCounter = 28;
  // Differs from what the line counter alone would give, which shows that the row comes from
  // ScreenRow.
  rig.P.Render.ScreenRow = 7;
  const uint32_t seed = rig.P.Synth.RandomSeed;
  RenderWhiteBlack(rig.P);
  EXPECT_EQ(StepsBetween(seed, rig.P.Synth.RandomSeed), 259);
  const int y = AreaTop + 7;
  std::set<uint8_t> colours;
  // The first 128 columns show the random strip itself: a dot of 0 or 1 becomes colour 0 or 15.
  for (int x = 0; x < 128; ++x) EXPECT_EQ(rig.Screen(AreaLeft + x, y), rig.P.Synth.DotRow[x] * 15) << x;
  for (int i = 0; 128 + i < AreaWidth; ++i) {
    // At i = 10 the depth is 8 and the separation 124, so column 138 must match column 14. The
    // source always lies to the left and is already drawn.
    const int separation = 128 - Ramp(i) / 2;
    colours.insert(rig.Screen(AreaLeft + 128 + i, y));
    ASSERT_EQ(rig.Screen(AreaLeft + 128 + i, y), rig.Screen(AreaLeft + 128 + i - separation, y)) << i;
  }
  EXPECT_EQ(colours, (std::set<uint8_t>{0, 15}));
  // Nothing outside the viewport's columns, nothing on other rows.
  EXPECT_EQ(rig.Screen(0, y), 0);
  EXPECT_EQ(rig.Screen(AreaLeft + AreaWidth, y), 0);
}

TEST(Renderers, WhiteBlackDepthZeroRepeatsEvery128Columns) {
  ViewRig rig;
  rig.Line([](int) { return 0; });
  rig.P.Reader.LineCounter = 28;
  RenderWhiteBlack(rig.P);
  // At depth 0 the separation stays 128, so column 300 must equal column 300 % 128 = 44.
  for (int x = 128; x < AreaWidth; ++x) ASSERT_EQ(rig.Screen(AreaLeft + x, AreaTop), rig.Screen(AreaLeft + x % 128, AreaTop));
}

TEST(Renderers, AnaglyphLayersAreTheFieldAndTheFieldShiftedByHalfTheDepth) {
  struct Pair {
    bool RedGreen;
    uint8_t Shifted, Both;
  };
  // Both is the bitwise OR of the two layer colours: 12 | 10 = 14 and 12 | 9 = 13.
  for (Pair pair : {Pair{true, 10, 14}, Pair{false, 9, 13}}) {
    ViewRig rig;
    rig.P.App.RedGreen = pair.RedGreen;
    rig.Line(Ramp);
    rig.P.Reader.LineCounter = 30;
    const uint32_t seed = rig.P.Synth.RandomSeed;
    RenderAnaglyph(rig.P);
    EXPECT_EQ(StepsBetween(seed, rig.P.Synth.RandomSeed), 1537);
    auto pixel = [&](int i) { return rig.Screen(AreaLeft + 64 + i, AreaTop); };
    // Each layer is recovered from the mixed colour: a pixel belongs to the field if it is 12 or
    // the colour of both.
    auto field = [&](uint8_t c) { return c == 12 || c == pair.Both; };
    auto shifted = [&](uint8_t c) { return c == pair.Shifted || c == pair.Both; };
    std::set<uint8_t> colours;
    for (int i = 0; i < 511; ++i) {
      colours.insert(pixel(i));
      const int s = Ramp(i) / 2;
      // Near the right edge the field dot that was shifted lies beyond the 511 visible columns and
      // cannot be compared. At i = 10, s is 4 and the field dot is at 14.
      if (i + s < 511) {
        ASSERT_EQ(shifted(pixel(i)), field(pixel(i + s))) << i;
      }
    }
    EXPECT_EQ(colours, (std::set<uint8_t>{0, 12, pair.Shifted, pair.Both}));
    // The picture takes viewport columns 64 to 574, so 63 and 575 must stay black.
    for (int x : {0, 63, 64 + 511}) EXPECT_EQ(rig.Screen(AreaLeft + x, AreaTop), 0) << x;
  }
}

TEST(Renderers, AnaglyphDepthZeroGivesOnlyBothLayersAndBlack) {
  for (auto [redGreen, both] : {std::pair{true, uint8_t{14}}, std::pair{false, uint8_t{13}}}) {
    ViewRig rig;
    rig.P.App.RedGreen = redGreen;
    rig.Line([](int) { return 1; });  // 1 div 2 = 0
    rig.P.Reader.LineCounter = 28;
    RenderAnaglyph(rig.P);
    std::set<uint8_t> colours;
    for (int i = 0; i < 511; ++i) colours.insert(rig.Screen(AreaLeft + 64 + i, AreaTop));
    EXPECT_EQ(colours, (std::set<uint8_t>{0, both}));
  }
}

TEST(Renderers, RowsBelowTheViewportAreClippedButStillDrawRandomNumbers) {
  for (auto [render, draws] : {std::pair{&RenderWhiteBlack, 259}, std::pair{&RenderAnaglyph, 1537}}) {
    ViewRig rig;
    rig.Line(Ramp);
    rig.P.Reader.LineCounter = 500;
    rig.P.Render.ScreenRow = AreaHeight;
    const uint64_t generation = rig.M.Gfx.Generation();
    const uint32_t seed = rig.P.Synth.RandomSeed;
    render(rig.P);
    EXPECT_EQ(rig.M.Gfx.Generation(), generation);
    EXPECT_EQ(StepsBetween(seed, rig.P.Synth.RandomSeed), draws);
    EXPECT_EQ(rig.P.Render.ScreenRow, AreaHeight + 1);
  }
}

// The type is written px::Command because the member of the same name would otherwise hide it
// inside the struct.
struct GoldenView {
  const char* Picture;
  px::Command Command;
  bool RedGreen;
  const char* Suffix;
};

class GoldenViews : public ::testing::TestWithParam<GoldenView> {};

TEST_P(GoldenViews, PictureAreaMatchesTheReference) {
  const GoldenView& g = GetParam();
  ImagingRig rig;
  // Set before View, so that the colours are already chosen when the lines are drawn.
  rig.P.App.RedGreen = g.RedGreen;
  const std::string rle = std::string(g.Picture) + ".RLE";
  rig.PutFixture(rle);
  ASSERT_TRUE(rig.View(rle, g.Command));
  EXPECT_FALSE(rig.P.Reader.Failed());
  IndexedImage want;
  ASSERT_TRUE(ReadPalettePng(FixturePath(std::string(g.Picture) + "." + g.Suffix + ".png"), want));
  // The size has to match first, because At does no bounds check.
  ASSERT_EQ(want.Width, AreaWidth);
  ASSERT_EQ(want.Height, AreaHeight);
  // Counts each differing pixel but reports only the first five: wrong++ runs on every difference,
  // while the message depends on the count before it.
  int wrong = 0;
  for (int y = 0; y < AreaHeight; ++y)
    for (int x = 0; x < AreaWidth; ++x)
      if (rig.M.Gfx.Pixels()[(AreaTop + y) * Graphics::Width + AreaLeft + x] != want.At(x, y) && wrong++ < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
  EXPECT_EQ(wrong, 0);
}

constexpr Command WB = Command::ViewWhiteBlack;
constexpr Command Ana = Command::ViewAnaglyph;
const GoldenView GoldenViewCases[] = {
    {"W01SPHER", WB, true, "whiteblack"}, {"W01SPHER", Ana, true, "redgreen"}, {"W01SPHER", Ana, false, "redblue"},
    {"W05LETTR", WB, true, "whiteblack"}, {"W05LETTR", Ana, true, "redgreen"}, {"W05LETTR", Ana, false, "redblue"},
    {"W08PYRAM", WB, true, "whiteblack"}, {"W08PYRAM", Ana, true, "redgreen"}, {"W08PYRAM", Ana, false, "redblue"},
};

// Picture and suffix together keep the names unique, as in W01SPHER_redgreen; a new row needs a
// pair not used yet.
INSTANTIATE_TEST_SUITE_P(References, GoldenViews, ::testing::ValuesIn(GoldenViewCases),
                         [](const auto& tp) { return std::string(tp.param.Picture) + "_" + tp.param.Suffix; });

}  // namespace
}  // namespace px::test
