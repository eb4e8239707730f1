/*
 * Compares the exact bytes that come out for a text screen with hand-written escape sequences.
 * Cells go in as character and attribute pairs, and the writer remembers what it last drew, so
 * each Update gives just the difference from the call before. The order of calls therefore
 * matters: most cases start from a screen already drawn once, change a few cells and read the next
 * output. The flag passed to Update is the blink phase, true for characters shown.
 */
#include "platform/frontend/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/vga_palette.h"

namespace px {
namespace {

using Cells = std::array<Cell, TextScreen::CellCount>;

// Spaces with attribute 0x07, light grey on black; a changed cell with this attribute needs no
// colour sequence after the first draw.
Cells Blank() {
  Cells c;
  c.fill(Cell{' ', 0x07});
  return c;
}

// Column and row count from 1, as in the cursor sequences, and are not checked: column 10, row 5
// is index 4 * Cols + 9.
void Set(Cells& cells, int col, int row, uint8_t ch, uint8_t attr) {
  cells[(row - 1) * TextScreen::Cols + (col - 1)] = Cell{ch, attr};
}

// A writer that has drawn the blank screen once, so the next output is a diff.
struct Drawn {
  // Screen is declared after W, yet it is already blank here, because the constructor's body runs
  // after both members are initialised.
  explicit Drawn(ColourDepth d = ColourDepth::Ansi16) : W(d) { W.Update(Screen, true); }
  ScreenWriter W;
  Cells Screen = Blank();
};

TEST(ScreenWriter, FirstDrawWritesEveryCellThenNothingUntilAChange) {
  ScreenWriter w(ColourDepth::Ansi16);
  Cells cells = Blank();
  std::string first = w.Update(cells, true);
  // Counting spaces counts cells, as the escape sequences contain none.
  EXPECT_EQ(std::count(first.begin(), first.end(), ' '), TextScreen::CellCount);
  EXPECT_EQ(first.substr(0, 4), "\x1b[1H");
  EXPECT_EQ(w.Update(cells, true), "");
  w.Invalidate();
  EXPECT_EQ(w.Update(cells, true), first);
}

TEST(ScreenWriter, ChangedCellsOnly) {
  struct {
    const char* Name;
    int Col, Row;
    uint8_t Ch, Attr;
    const char* Expected;
  } cases[] = {
      // White on blue: ANSI bright white 97, VGA blue is ANSI 4.
      {"colours and position", 10, 5, 'X', 0x1F, "\x1b[5;10H\x1b[97;44mX"},
      {"same pen, foreground only", 1, 1, 'a', 0x07, "\x1b[1Ha"},
      {"foreground change only", 80, 25, 'z', 0x04, "\x1b[25;80H\x1b[31mz"},
      {"code page 437 to unicode", 2, 3, 0xDB, 0x07, "\x1b[3;2H\xe2\x96\x88"},
      {"control-range glyph", 2, 3, 0x10, 0x07, "\x1b[3;2H\xe2\x96\xba"},
  };
  for (const auto& c : cases) {
    Drawn d;
    Set(d.Screen, c.Col, c.Row, c.Ch, c.Attr);
    EXPECT_EQ(d.W.Update(d.Screen, true), c.Expected) << c.Name;
    // The same screen again gives nothing, so the first Update must have stored the changed cell.
    EXPECT_EQ(d.W.Update(d.Screen, true), "") << c.Name;
  }
}

TEST(ScreenWriter, NeighboursShareOneMoveAndGapsMoveRight) {
  Drawn d;
  Set(d.Screen, 5, 2, 'A', 0x07);
  Set(d.Screen, 6, 2, 'B', 0x07);
  Set(d.Screen, 9, 2, 'C', 0x07);
  Set(d.Screen, 1, 3, 'D', 0x07);
  // After B the cursor stands in column 7, so C in column 9 needs a move of 2 to the right. Column
  // 1 is left out of D's position.
  EXPECT_EQ(d.W.Update(d.Screen, true), "\x1b[2;5HAB\x1b[2CC\x1b[3HD");
}

TEST(ScreenWriter, VgaColourOrderInAnsi) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // Bits 0 and 2 swap and bit 3 stays: blue 1 becomes 4, brown 6 becomes 3, light blue 9 becomes
  // 12.
  for (int v = 0; v < 16; ++v) EXPECT_EQ(VgaToAnsi(v), expected[v]) << "VGA colour " << v;
  ScreenWriter ansi(ColourDepth::Ansi16);
  EXPECT_EQ(ansi.Pen(vga::Red, vga::Blue), "\x1b[31;44m");
  // Bright colours count from 90 and 100 instead of 30 and 40: yellow 14 maps to ANSI 11, so 90 +
  // 3.
  EXPECT_EQ(ansi.Pen(vga::Yellow, vga::Brown), "\x1b[93;43m");
  EXPECT_EQ(ansi.Pen(vga::LightBlue, vga::LightRed), "\x1b[94;101m");
  ScreenWriter rgb(ColourDepth::TrueColour);
  EXPECT_EQ(rgb.Pen(vga::Yellow, vga::Blue), "\x1b[38;2;255;255;85;48;2;0;0;170m");
  EXPECT_EQ(rgb.Pen(vga::Brown, vga::DarkGrey), "\x1b[38;2;170;85;0;48;2;85;85;85m");
}

TEST(ScreenWriter, ColourDepthFromColorterm) {
  EXPECT_EQ(ColourDepthFromEnvironment("truecolor"), ColourDepth::TrueColour);
  EXPECT_EQ(ColourDepthFromEnvironment("24bit"), ColourDepth::TrueColour);
  EXPECT_EQ(ColourDepthFromEnvironment("yes"), ColourDepth::Ansi16);
  EXPECT_EQ(ColourDepthFromEnvironment(nullptr), ColourDepth::Ansi16);
}

TEST(ScreenWriter, BlinkUsesBackgroundBitsFourToSixAndHidesTheCharacter) {
  Drawn d;
  // Red on white with bit 7: the VGA shows red on light grey, blinking.
  Set(d.Screen, 3, 19, 'E', 0xF4);
  EXPECT_EQ(d.W.Update(d.Screen, true), "\x1b[19;3H\x1b[31;47mE");
  EXPECT_TRUE(d.W.HasBlink());
  // Off phase: the character in the background colour; nothing else is written.
  EXPECT_EQ(d.W.Update(d.Screen, false), "\x1b[19;3H\x1b[37mE");
  EXPECT_EQ(d.W.Update(d.Screen, false), "");
  // A blinking blank shows no difference, so there is nothing to wake up for.
  Set(d.Screen, 3, 19, ' ', 0xF4);
  // HasBlink reflects the screen last passed to Update, so the blank must be drawn first.
  d.W.Update(d.Screen, true);
  EXPECT_FALSE(d.W.HasBlink());
}

}  // namespace
}  // namespace px
