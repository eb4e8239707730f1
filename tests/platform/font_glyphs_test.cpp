// The screen fonts converted from the console fonts: every code page 437
// character has a glyph, and a few shapes that a wrong mapping would spoil.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "platform/screen_fonts.h"

namespace px {
namespace {

struct Font {
  const char* Name;
  const uint8_t* (*Glyph)(uint8_t);
  int Rows;
};
const Font kFonts[] = {{"8x8", Glyph8x8, Glyph8x8Rows}, {"8x16", Glyph8x16, Glyph8x16Rows}};

int Bits(const Font& f, uint8_t ch) {
  int n = 0;
  for (int r = 0; r < f.Rows; ++r) n += std::popcount(f.Glyph(ch)[r]);
  return n;
}

bool Same(const Font& f, uint8_t a, uint8_t b) { return std::memcmp(f.Glyph(a), f.Glyph(b), f.Rows) == 0; }

TEST(FontGlyphs, EveryCharacterButTheBlanksHasAShape) {
  for (const Font& f : kFonts) {
    for (int ch = 0; ch < 256; ++ch) {
      ASSERT_NE(f.Glyph(static_cast<uint8_t>(ch)), nullptr);
      bool blank = ch == 0 || ch == 32 || ch == 255;
      if (blank)
        EXPECT_EQ(Bits(f, static_cast<uint8_t>(ch)), 0) << f.Name << " " << ch;
      else
        EXPECT_GT(Bits(f, static_cast<uint8_t>(ch)), 0) << f.Name << " " << ch;
    }
  }
}

TEST(FontGlyphs, LettersAndDigitsAreDistinct) {
  for (const Font& f : kFonts) {
    const char* distinct = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (const char* a = distinct; *a; ++a)
      for (const char* b = a + 1; *b; ++b)
        EXPECT_FALSE(Same(f, static_cast<uint8_t>(*a), static_cast<uint8_t>(*b))) << f.Name << " " << *a << *b;
  }
}

TEST(FontGlyphs, BlocksShadesAndLinesHaveTheirShapes) {
  for (const Font& f : kFonts) {
    const int cell = 8 * f.Rows;
    EXPECT_EQ(Bits(f, 219), cell) << f.Name << ": full block";
    // The half blocks share the cell without overlapping, the upper one from
    // the top row, the lower one down to the bottom row.
    const uint8_t* upper = f.Glyph(223);
    const uint8_t* lower = f.Glyph(220);
    EXPECT_EQ(upper[0], 0xFF) << f.Name;
    EXPECT_EQ(lower[f.Rows - 1], 0xFF) << f.Name;
    EXPECT_NEAR(Bits(f, 223), cell / 2, 8) << f.Name;
    EXPECT_NEAR(Bits(f, 220), cell / 2, 8) << f.Name;
    for (int r = 0; r < f.Rows; ++r) {
      EXPECT_TRUE(upper[r] == 0xFF || upper[r] == 0) << f.Name << " upper half, row " << r;
      EXPECT_EQ(upper[r] & lower[r], 0) << f.Name << " half blocks, row " << r;
    }
    // Light, medium and dark shade cover about a quarter, a half and three
    // quarters of the cell.
    const int quarter = cell / 4;
    EXPECT_NEAR(Bits(f, 176), quarter, quarter / 2) << f.Name;
    EXPECT_NEAR(Bits(f, 177), 2 * quarter, quarter / 2) << f.Name;
    EXPECT_NEAR(Bits(f, 178), 3 * quarter, quarter / 2) << f.Name;
    // 196 a horizontal line across the cell, 179 a vertical one through it.
    int fullRows = 0;
    for (int r = 0; r < f.Rows; ++r) {
      uint8_t row = f.Glyph(196)[r];
      EXPECT_TRUE(row == 0x00 || row == 0xFF) << f.Name << " row " << r;
      fullRows += row == 0xFF;
      EXPECT_EQ(f.Glyph(179)[r], f.Glyph(179)[0]) << f.Name << " row " << r;
    }
    EXPECT_GE(fullRows, 1);
    EXPECT_LE(fullRows, 2);
    EXPECT_NE(f.Glyph(179)[0], 0);
  }
}

TEST(FontGlyphs, GreekLettersAndSignsAreTheirOwnShapes) {
  for (const Font& f : kFonts) {
    // Alpha and pi are lower-case letters without ascenders: the top quarter
    // of the cell is empty.
    for (uint8_t ch : {uint8_t{224}, uint8_t{227}})
      for (int r = 0; r < f.Rows / 4; ++r) EXPECT_EQ(f.Glyph(ch)[r], 0) << f.Name << " " << int(ch) << " row " << r;
    // Identical-to: three equal lines with gaps between them.
    int lines = 0, prev = 0;
    uint8_t line = 0;
    for (int r = 0; r < f.Rows; ++r) {
      uint8_t row = f.Glyph(240)[r];
      if (row && !prev) {
        ++lines;
        if (!line) line = row;
        EXPECT_EQ(row, line) << f.Name << " row " << r;
      }
      prev = row;
    }
    EXPECT_EQ(lines, 3) << f.Name;
    // The Greek letters are all different from each other.
    for (int a = 224; a < 236; ++a)
      for (int b = a + 1; b < 236; ++b)
        EXPECT_FALSE(Same(f, static_cast<uint8_t>(a), static_cast<uint8_t>(b))) << f.Name << " " << a << " " << b;
  }
}

}  // namespace
}  // namespace px
