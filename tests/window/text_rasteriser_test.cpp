#include "platform/frontend/window/text_rasteriser.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/screen_fonts.h"

namespace px {
namespace {

// The pixels of one cell, read out of the whole rasterised screen.
std::vector<uint8_t> CellPixels(const std::vector<uint8_t>& screen, int col, int row) {
  std::vector<uint8_t> out;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) out.push_back(screen[((row - 1) * 16 + y) * TextPixelsWide + (col - 1) * 8 + x]);
  return out;
}

TEST(TextRasteriser, CellsShowTheirGlyphInForegroundOverBackground) {
  TextScreen s;
  s.Put(3, 2, Cell{'A', 0x1E});  // yellow on blue
  s.Put(80, 25, Cell{219, 0x4F});
  std::vector<uint8_t> px(TextPixelsWide * TextPixelsHigh);
  RasteriseText(s, true, px.data());
  std::vector<uint8_t> a = CellPixels(px, 3, 2);
  const uint8_t* glyph = Glyph8x16('A');
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(a[y * 8 + x], (glyph[y] >> (7 - x)) & 1 ? 14 : 1) << x << "," << y;
  for (uint8_t p : CellPixels(px, 80, 25)) EXPECT_EQ(p, 15);  // a full block
  for (uint8_t p : CellPixels(px, 1, 1)) EXPECT_EQ(p, 0);     // a blank on black
}

TEST(TextRasteriser, BitSevenBlinksTheForegroundOverADarkBackground) {
  Cell c{219, 0xCE};  // blink, background 4 (bit 7 is not a bright background), yellow
  Cell still{219, 0x4E};
  TextScreen s;
  EXPECT_FALSE(ScreenHasBlink(s));
  s.Put(1, 1, c);
  s.Put(2, 1, still);
  EXPECT_TRUE(ScreenHasBlink(s));
  std::vector<uint8_t> on(TextPixelsWide * TextPixelsHigh), off(on.size());
  RasteriseText(s, true, on.data());
  RasteriseText(s, false, off.data());
  EXPECT_EQ(CellPixels(on, 1, 1), std::vector<uint8_t>(128, 14));
  EXPECT_EQ(CellPixels(off, 1, 1), std::vector<uint8_t>(128, 4));
  EXPECT_EQ(CellPixels(off, 2, 1), std::vector<uint8_t>(128, 14)) << "a cell without bit 7 stays";
}

}  // namespace
}  // namespace px
