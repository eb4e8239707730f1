// The main menu as it opens on the title screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_fixture.h"
#include "app/title_screen.h"
#include "tui/pop_up_menu.h"

namespace px {
namespace {

using test::ProgramTest;

// Checks the main menu against the text screen cell by cell, characters and colour attributes
// apart. The fixture first puts the title screen up, then each test queues its keys or changes the
// settings, opens the menu and compares the screen while the menu is still waiting. Keys have to
// be queued before the menu opens, because the run ends once the script has no more input to give.
// The menu draws from texts held in the program's App, so a changed setting shows only after those
// texts are built again.
struct MainMenuTest : ProgramTest {
  int16_t Choice = 1;
  int16_t Cancelled = 0;
  void SetUp() override {
    StartInput();
    // The layout test expects this screen's ░ shade, attribute 17, around the box, so it must be
    // drawn before the menu opens.
    ShowTitleScreen(P());
  }
  // Opens the main menu and leaves it waiting for input (or ended by the script).
  bool Open() {
    // With an empty script the run stops at the menu's first wait, which leaves the box on the
    // screen for the checks.
    return RunUntilExhausted([&] { ShowMenu(P().Win, P().Input, P().App.MainMenu, false, Choice, Cancelled); });
  }
};

TEST_F(MainMenuTest, LayoutCellByCell) {
  ASSERT_TRUE(Open());
  // Columns 17..62 of rows 3..19: the box is 19..61 x 4..17, its shadow in
  // column 18 and on row 18, the title screen's shade around it.
  const std::vector<std::string> rows = {
      "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",  // 3
      "░░▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀░",  // 4
      "░                 Parallaxor                 ░",  // 5
      "░                    Menu                    ░",  // 6
      "░ ───────────────────────────────────────────░",  // 7
      "░                                            ░",  // 8
      "░       ►F1   View RLE - Red/Green           ░",  // 9
      "░        F2   View RLE - White/Black         ░",  // 10
      "░        F3   Generate PostScript file       ░",  // 11
      "░        F4   Change Drive                   ░",  // 12
      "░        F5   Normal                         ░",  // 13
      "░        F6   Toggle screen colours          ░",  // 14
      "░        F7   Adjust Density 125             ░",  // 15
      "░        F8   Exit to Dos                    ░",  // 16
      "░                                            ░",  // 17
      "░                                          ░░░",  // 18
      "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",  // 19
  };
  // Two hex digits a cell, background then foreground, so 46 cells make 92 digits. On row 9 the
  // ninth pair, 4B, is the marker in column 25, and the 30 pairs of 4F after it are the bar,
  // columns 26 to 55. The 07 pairs are the shadow: it starts one row below the box's top and ends
  // at column 59, short of the box's right edge.
  const std::vector<std::string> attrs = {
      "17171717171717171717171717171717171717171717171717171717171717171717171717171717171717171717",  // 3
      "17171B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B17",  // 4
      "17071717171717171717171717171717171F1F1F1F1F1F1F1F1F1F1F1F1717171717171717171717171717171717",  // 5
      "1707171717171717171717171717171717171717171F1F1F1F1F1717171717171717171717171717171717171717",  // 6
      "17071B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B17",  // 7
      "17071717171717171717171717171717171717171717171717171717171717171717171717171717171717171717",  // 8
      "17071717171717174B4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F17171717171717",  // 9
      "17071717171717171717171717171717171717171717171717171717171717171717171717171717171717171717",  // 10
      "17071717171717171717171717171717171717171717171717171717171717171717171717171717171717171717",  // 11
      "17071717171717171717171717171717171717171717171717171717171717171717171717171717171717171717",  // 12
      "17071717171717171717171717171717171717171717171717171717171717171717171717171717171717171717",  // 13
      "17071717171717171717171717171717171717171717171717171717171717171717171717171717171717171717",  // 14
      "17071717171717171717171717171717171717171717171717171717171717171717171717171717171717171717",  // 15
      "17071717171717171717171717171717171717171717171717171717171717171717171717171717171717171717",  // 16
      "17071717171717171717171717171717171717171717171717171717171717171717171717171717171717171717",  // 17
      "17070707070707070707070707070707070707070707070707070707070707070707070707070707070707171717",  // 18
      "17171717171717171717171717171717171717171717171717171717171717171717171717171717171717171717",  // 19
  };
  for (int r = 3; r <= 19; ++r) {
    // Screen row 3 is element 0 of both tables, so row 9, the first item, is element 6.
    EXPECT_EQ(RowSlice(r, 17, 46), rows[static_cast<std::size_t>(r - 3)]) << "row " << r;
    EXPECT_EQ(AttrSlice(r, 17, 46), attrs[static_cast<std::size_t>(r - 3)]) << "row " << r;
  }
  EXPECT_EQ(P().Input.MouseDeadZone, 2);
}

TEST_F(MainMenuTest, MovingTheBarRedrawsTheTwoItems) {
  // Item n stands on row 8 + n: two steps down from item 1 on row 9 end at item 3 on row 11.
  Fe.Extended(80).Extended(80);  // KeyDown twice
  ASSERT_TRUE(Open());
  // The item left behind must lose both its marker and its bar colour, or two items would look
  // chosen.
  EXPECT_EQ(Ch(25, 9), ' ');
  EXPECT_EQ(Attr(26, 9), 0x17);
  // Code 16 is ► in the PC character set; this reads the cell's raw code, where the row tables
  // hold the drawn character.
  EXPECT_EQ(Ch(25, 11), 16);
  EXPECT_EQ(Attr(25, 11), 0x4B);
  EXPECT_TRUE(AttrsAre(26, 11, 30, 0x4F));
}

// Items 1, 5 and 7 as the three settings make them; the box keeps its size.
TEST_F(MainMenuTest, ItemsFollowTheSettings) {
  struct Case {
    bool RedGreen, Invert;
    uint8_t Density;
    std::vector<std::string> Rows;  // columns 17..62 of rows 9..16
  };
  // The two cases set each setting both ways, and densities 255 and 5 differ in length, so the
  // padding after the number must make up two columns for the right edge to stay in place.
  const Case cases[] = {
      {false, true, 255,
       {"░       ►F1   View RLE - Red/Blue            ░",
        "░        F2   View RLE - White/Black         ░",
        "░        F3   Generate PostScript file       ░",
        "░        F4   Change Drive                   ░",
        "░        F5   Inverted                       ░",
        "░        F6   Toggle screen colours          ░",
        "░        F7   Adjust Density 255             ░",
        "░        F8   Exit to Dos                    ░"}},
      {true, false, 5,
       {"░       ►F1   View RLE - Red/Green           ░",
        "░        F2   View RLE - White/Black         ░",
        "░        F3   Generate PostScript file       ░",
        "░        F4   Change Drive                   ░",
        "░        F5   Normal                         ░",
        "░        F6   Toggle screen colours          ░",
        "░        F7   Adjust Density 5               ░",
        "░        F8   Exit to Dos                    ░"}},
  };
  for (const Case& c : cases) {
    // The cast prints the density as a number; a uint8_t would go to the stream as a character.
    SCOPED_TRACE(testing::Message() << "density " << int(c.Density));
    P().App.RedGreen = c.RedGreen;
    P().App.InvertDepth = c.Invert;
    P().App.Density = c.Density;
    // ShowMenu is handed the finished menu and not the settings, so without this call the rows
    // would still show the old ones.
    BuildMenuTexts(P());
    ASSERT_TRUE(Open());
    for (int r = 9; r <= 16; ++r) EXPECT_EQ(RowSlice(r, 17, 46), c.Rows[static_cast<std::size_t>(r - 9)]) << "row " << r;
    // The top edge must still run from column 19 to 61, so neither a shorter colour name nor a
    // shorter number narrows the box.
    EXPECT_EQ(RowSlice(4, 17, 46), "░░▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀░");
  }
}

}  // namespace
}  // namespace px
