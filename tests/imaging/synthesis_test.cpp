// The random source, the random strip and the dot copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "imaging/random_dots.h"
#include "imaging_rig.h"

namespace px::test {
namespace {

TEST(RandomSource, FirstDrawsFromSeedZero) {
  // Seeds and results worked out by hand from seed := seed x 134775813 + 1
  // and (seed div 65536) mod n.
  struct Draw {
    uint16_t N;
    uint32_t Seed;
    uint16_t Result;
  };
  const Draw draws[] = {
      {0, 1u, 0}, {100, 134775814u, 56}, {13, 3698175007u, 9}, {256, 870078620u, 220}, {2, 1172187917u, 0},
  };
  ImagingRig rig;
  for (const Draw& d : draws) {
    EXPECT_EQ(RandomBelow(rig.P, d.N), d.Result) << "n " << d.N;
    EXPECT_EQ(rig.P.Synth.RandomSeed, d.Seed);
  }
}

// From seed 0 the draws are: the clock's, then per position the discarded
// draw of 13 and the dot's. The dots' draws are draws 3, 5, 7, 9, 11 and 13,
// whose high words are 56429, 17886, 20885, 24395, 5374 and 4624: 109, 222,
// 149, 75, 254 and 16 modulo 256, and 1, 0, 1, 1, 0, 0 modulo 2 (worked out
// by hand from seed := seed x 134775813 + 1). After 13 draws the seed is
// 303092965.
TEST(RandomStrip, DensityAndTheCapitalGRule) {
  struct Case {
    uint8_t Density;
    uint8_t LastKey;
    int16_t StripWidth, Extra;
    std::array<uint8_t, 6> Dots;
  };
  const Case cases[] = {
      {125, 0, 5, 0, {1, 0, 0, 1, 0, 1}},
      {125, 0, 3, 2, {1, 0, 0, 1, 0, 1}},    // Extra widens the strip
      {110, 0, 5, 0, {1, 0, 0, 1, 0, 1}},
      {109, 0, 5, 0, {0, 0, 0, 1, 0, 1}},    // a draw equal to Density is clear
      {255, 0, 5, 0, {1, 1, 1, 1, 1, 1}},    // 254 is below 255
      {5, 0, 5, 0, {0, 0, 0, 0, 0, 0}},
      {20, 0, 5, 0, {0, 0, 0, 0, 0, 1}},
      {125, 71, 5, 0, {1, 0, 1, 1, 0, 0}},   // "G": coin tosses
      {5, 71, 5, 0, {1, 0, 1, 1, 0, 0}},     // at any density
      {125, 103, 5, 0, {1, 0, 0, 1, 0, 1}},  // lower-case "g" does nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "density " << int(c.Density) << " key " << int(c.LastKey));
    ImagingRig rig;
    rig.P.App.Density = c.Density;
    rig.P.Input.LastKey = c.LastKey;
    rig.P.Synth.StripWidth = c.StripWidth;
    rig.P.Synth.DotRow.fill(7);
    FillRandomStrip(rig.P, c.Extra);
    EXPECT_EQ(rig.P.Synth.RandomSeed, 303092965u) << "draws per strip";
    EXPECT_TRUE(std::equal(c.Dots.begin(), c.Dots.end(), rig.P.Synth.DotRow.begin()));
    EXPECT_EQ(rig.P.Synth.DotRow[6], 7) << "nothing past the strip";
    EXPECT_EQ(rig.P.Synth.DotPos, c.StripWidth);
  }
}

TEST(RandomStrip, TheClockMovesTheSeedButNotTheSequence) {
  ImagingRig a, b;
  a.Fe.ClockMs = 1000;  // 0 hundredths
  b.Fe.ClockMs = 1990;  // 99 hundredths
  FillRandomStrip(a.P, 0);
  FillRandomStrip(b.P, 0);
  EXPECT_EQ(a.P.Synth.RandomSeed, b.P.Synth.RandomSeed);
  EXPECT_EQ(a.P.Synth.DotRow, b.P.Synth.DotRow);
}

// The row holds i % 251 at position i, so the value copied names its source
// (-1: nothing is written).
TEST(CopyDots, SeparationIsStripWidthLessTheShiftAndCopiesOutsideTheRowAreSkipped) {
  struct Case {
    int Pos, StripWidth, Shift, Source;
  };
  for (Case c : {Case{300, 128, 0, 172}, Case{300, 128, 31, 203}, Case{300, 256, 0, 44}, Case{300, 256, 63, 107},
                 Case{1280, 256, 0, 1024}, Case{1281, 256, 0, -1}, Case{100, 128, 0, -1}, Case{-1, 128, 0, -1},
                 Case{100, 128, 1400, -1}}) {
    SynthState s;
    for (std::size_t i = 0; i < s.DotRow.size(); ++i) s.DotRow[i] = static_cast<uint8_t>(i % 251);
    const DotRowArray before = s.DotRow;
    s.DotPos = static_cast<int16_t>(c.Pos);
    s.StripWidth = static_cast<int16_t>(c.StripWidth);
    CopyDots(s, 1, [&](int) { return c.Shift; });
    EXPECT_EQ(s.DotPos, c.Pos + 1);
    if (c.Source < 0) {
      EXPECT_EQ(s.DotRow, before) << c.Pos;
    } else {
      EXPECT_EQ(s.DotRow[c.Pos], c.Source % 251) << c.Pos;
    }
  }
}

// A run of copies reads positions it wrote itself: with a strip of 2 and no
// shift, dots 2.. repeat the strip; copies past the end are left out.
TEST(CopyDots, ARunRepeatsTheStripAndStopsAtTheRowsEnd) {
  SynthState s;
  s.DotRow.fill(9);
  s.DotRow[0] = 1;
  s.DotRow[1] = 0;
  s.StripWidth = 2;
  s.DotPos = 2;
  CopyDots(s, 6, [](int) { return 0; });
  EXPECT_EQ(std::vector<uint8_t>(s.DotRow.begin(), s.DotRow.begin() + 9),
            (std::vector<uint8_t>{1, 0, 1, 0, 1, 0, 1, 0, 9}));
  EXPECT_EQ(s.DotPos, 8);
  s.DotPos = 1279;
  CopyDots(s, 4, [](int) { return 0; });
  EXPECT_EQ(s.DotRow[1279], s.DotRow[1277]);
  EXPECT_EQ(s.DotRow[1280], s.DotRow[1278]);
  EXPECT_EQ(s.DotPos, 1283);
}

// The seed runs on from picture to picture and always starts at 0, so two
// runs doing the same things make the same dots.
TEST(RandomSource, TwoRunsOfTheSameCommandsGiveTheSameDots) {
  auto run = [](uint32_t clockMs) {
    auto rig = std::make_unique<ImagingRig>();
    rig->Fe.ClockMs = clockMs;
    rig->PutFixture("W08PYRAM.RLE");
    EXPECT_TRUE(rig->View("W08PYRAM.RLE", Command::ViewWhiteBlack));
    const Graphics::Framebuffer first = rig->M.Gfx.Pixels();
    EXPECT_TRUE(rig->View("W08PYRAM.RLE", Command::ViewWhiteBlack));
    return std::pair{first, rig->M.Gfx.Pixels()};
  };
  const auto one = run(10u * 3600u * 1000u);
  const auto two = run(13u * 3600u * 1000u + 770u);
  EXPECT_EQ(one.first, two.first);
  EXPECT_EQ(one.second, two.second);
  EXPECT_NE(one.first, one.second) << "the second picture continues the sequence";
}

}  // namespace
}  // namespace px::test
