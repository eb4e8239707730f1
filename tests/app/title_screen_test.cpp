/*
 * Checks the title screen cell by cell, the state it resets, and the conversion of numbers to
 * text. The screen tests share one pattern: start the input, call ShowTitleScreen, then read the
 * text screen, the application state and the mouse back through the fixture. The number tests need
 * no program and call the conversions directly.
 */
#include "app/title_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/number_text.h"
#include "support/program_fixture.h"

namespace px {
namespace {

using test::ProgramTest;

TEST_F(ProgramTest, TitleScreenCells) {
  StartInput();
  ShowTitleScreen(P());
  struct Case {
    int Col, Row;
    uint8_t Ch, Attr;
  };
  // The cells come in neighbours on both sides of an edge, so a box drawn one column or row off
  // fails. For example, column 5 of row 3 is solid and column 6 is shaded.
  const std::vector<Case> cells = {
      {1, 1, 219, 0x11},  {80, 1, 219, 0x11},  {5, 3, 219, 0x11},   {6, 2, 219, 0x11},
      {6, 3, 176, 0x17},  {75, 3, 176, 0x17},  {6, 20, 176, 0x17},  {75, 20, 176, 0x17},
      {76, 20, 219, 0x11}, {6, 21, 219, 0x11}, {1, 25, 219, 0x11},  {80, 25, 219, 0x11},
      {22, 23, 219, 0x11}, {23, 23, ' ', 0x1F}, {24, 23, 'P', 0x1F}, {57, 23, ' ', 0x1F},
      {58, 23, 219, 0x11},
  };
  for (const Case& c : cells) {
    EXPECT_EQ(Ch(c.Col, c.Row), c.Ch) << c.Col << "," << c.Row;
    EXPECT_EQ(Attr(c.Col, c.Row), c.Attr) << c.Col << "," << c.Row;
  }
  EXPECT_EQ(Chars(23, 23, 35), " Parallaxor Stereogram Creator 1.0 ");
  // The credits line is centred on row 24 in white on blue.
  std::string row24 = Chars(1, 24, 80);
  // Byte 0xDB is 219, the solid block that fills the row, so the first and last other characters
  // bound the credits. Their outer spaces count as text.
  std::size_t first = row24.find_first_not_of('\xDB');
  std::size_t last = row24.find_last_not_of('\xDB');
  ASSERT_NE(first, std::string::npos);
  std::size_t len = last - first + 1;
  // first counts from 0 and screen columns from 1. A text of 30 characters would have to start in
  // column 25.
  EXPECT_EQ(first + 1, 40 - len / 2);
  EXPECT_TRUE(AttrsAre(static_cast<int>(first) + 1, 24, static_cast<int>(len), 0x1F));
  EXPECT_EQ(row24.substr(first, len).find("Parallaxor"), 1u);
}

TEST_F(ProgramTest, TitleScreenIsKeptInSlotOneAndResetsStateAndMouse) {
  StartInput();
  AppState& a = P().App;
  // Each value is set away from what is expected later, so a field the title screen failed to
  // reset would show.
  a.Density = 40;
  a.InvertDepth = true;
  a.RedGreen = false;
  a.CommandCode = Command::StepDensity;
  a.DriveReady = true;
  a.WorkDir = "C:\\X";
  P().Input.LastKey = 'q';
  M().Pointer.SetPosition(5, 5);
  ShowTitleScreen(P());
  EXPECT_EQ(a.Density, 125);
  EXPECT_FALSE(a.InvertDepth);
  EXPECT_TRUE(a.RedGreen);
  EXPECT_EQ(a.CommandCode, Command::ViewAnaglyph);
  EXPECT_EQ(a.GraphMode, NoGraphics);
  EXPECT_TRUE(a.GraphicsUnstarted);
  EXPECT_FALSE(a.DriveReady);
  EXPECT_TRUE(a.WorkDir.empty());
  EXPECT_EQ(P().Input.LastKey, 0);
  EXPECT_EQ(P().Synth.StripWidth, 128);
  uint16_t b = 0;
  int16_t x = 0, y = 0;
  M().Pointer.Read(b, x, y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 100);

  const std::string screen = Screen();
  // The mode set wipes the text screen, so an equal screen afterwards can come only from the saved
  // slot.
  M().Screen.SetMode(3);
  P().Win.RecallScreen(1);
  EXPECT_EQ(Screen(), screen);
}

TEST(NumberText, IntegersAndReals) {
  // The smallest value is written as a subtraction because 2147483648 does not fit in an int
  // literal.
  const std::vector<std::pair<int32_t, const char*>> ints = {
      {0, "0"}, {5, "5"}, {125, "125"}, {-7, "-7"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
  for (auto [v, t] : ints) EXPECT_EQ(IntToText(v), t);
  struct RealCase {
    double Value;
    int Decimals;
    const char* Text;
  };
  // Halves round away from zero, 12.5 to 13 and -12.5 to -13, and a value that rounds to zero
  // loses its minus sign. The last case wants every digit of the double nearest to 1e25.
  const std::vector<RealCase> reals = {
      {0.0, 0, "0"},     {99.6, 0, "100"},     {12.5, 0, "13"},  {-12.5, 0, "-13"},   {3.14159, 2, "3.14"},
      {2.0, 3, "2.000"}, {-0.4, 0, "0"},       {1e25, 0, "10000000000000000905969664"},
  };
  for (const RealCase& r : reals) EXPECT_EQ(RealToText(r.Value, r.Decimals), r.Text) << r.Value;
  // With 255 decimals the full text would take 257 characters, counting the "1" and the point.
  EXPECT_EQ(RealToText(1.0, 255).size(), 255u);  // a text holds 255 characters
}

}  // namespace
}  // namespace px
