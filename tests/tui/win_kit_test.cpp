/*
 * Drives the text-window kit on an emulated text screen and reads back the cells, the cursor and
 * the free heap it leaves. The fixture gives each test a fresh machine and kit; columns and rows
 * count from 1. Tests first lay down a known background, so that a cell the kit should not touch
 * can be told from one it should. Misuse ends in a thrown FatalStop, so those cases each build a
 * rig of their own.
 */
#include "tui/win_kit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tui/tui_rig.h"

namespace px {
namespace {

using test::TuiRig;

struct KitTest : ::testing::Test {
  TuiRig Rig;
  // Must stay below Rig: members are built in order of declaration, and the kit is constructed on
  // Rig.M.
  WinKit Win{Rig.M};
  Cell At(int col, int row) const { return Rig.M.Screen.Get(col, row); }
};

TEST_F(KitTest, ComposeAttributeIsBackTimesSixteenPlusForeCutToEightBits) {
  // The foreground comes first: 15 on 1 is 1 * 16 + 15 = 31, or 0x1F.
  EXPECT_EQ(WinKit::ComposeAttribute(15, 1), 0x1F);
  EXPECT_EQ(WinKit::ComposeAttribute(4, 15), 0xF4);
  EXPECT_EQ(WinKit::ComposeAttribute(7, 17), 0x17);  // 17 * 16 + 7 = 279 -> 23
}

TEST_F(KitTest, FrameStylesPutTheirSixCharactersAndLeaveTheInside) {
  struct Case {
    uint8_t Style;
    std::string Six;  // top-left, top-right, bottom-left, bottom-right, horizontal, vertical
  };
  // The bytes are code page 437 line characters. Style '*' shows a style that is itself used as
  // the character for all six places.
  const std::vector<Case> cases = {
      {0, "      "},
      {1, "\xDA\xBF\xC0\xD9\xC4\xB3"},
      {2, "\xC9\xBB\xC8\xBC\xCD\xBA"},
      {3, "\xD6\xB7\xD3\xBD\xC4\xBA"},
      {4, "\xD5\xB8\xD4\xBE\xCD\xB3"},
      {'*', "******"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Style));
    Rig.M.Screen.SetMode(3);
    // With 'x' in attribute 0 underneath, a frame that wrongly cleared its inside would change
    // both the characters and the attribute checked below.
    Win.FillRect(10, 5, 14, 8, 0, 0, 'x');
    Win.DrawFrame(10, 5, 14, 8, 11, 1, c.Style);
    // The cast matters where char is signed: 0xDA is then -38 in Six and would not equal a Ch of
    // 218.
    auto ch = [&](int col, int row) { return static_cast<char>(At(col, row).Ch); };
    EXPECT_EQ(ch(10, 5), c.Six[0]);
    EXPECT_EQ(ch(14, 5), c.Six[1]);
    EXPECT_EQ(ch(10, 8), c.Six[2]);
    EXPECT_EQ(ch(14, 8), c.Six[3]);
    for (int col = 11; col <= 13; ++col) {
      EXPECT_EQ(ch(col, 5), c.Six[4]);
      EXPECT_EQ(ch(col, 8), c.Six[4]);
    }
    for (int row = 6; row <= 7; ++row) {
      EXPECT_EQ(ch(10, row), c.Six[5]);
      EXPECT_EQ(ch(14, row), c.Six[5]);
    }
    EXPECT_EQ(Rig.Chars(11, 6, 3), "xxx");
    EXPECT_EQ(At(10, 5).Attr, 0x1B);
    EXPECT_EQ(At(12, 7).Attr, 0x00);
  }
}

TEST_F(KitTest, FilledFrameClearsTheInsideInTheFrameColours) {
  Win.FillRect(1, 1, 80, 25, 0, 0, 'x');
  // The frame covers columns 3 to 6, so 4 and 5 are the inside and the 'x' in column 7 must
  // survive. Its attribute is 2 * 16 + 14 = 0x2E.
  Win.DrawFilledFrame(3, 3, 6, 6, 14, 2, 2);
  EXPECT_EQ(Rig.Chars(3, 4, 4), "\xBA  \xBA");
  EXPECT_EQ(At(4, 4).Attr, 0x2E);
  EXPECT_EQ(At(7, 4).Ch, 'x');
}

TEST_F(KitTest, TextPlacement) {
  struct Case {
    std::function<void()> Write;
    int Col;  // where "ab..." starts on row 2
  };
  const std::string five = "abcde";
  // The lambdas run only in the loop below, after the mode set, so each one writes on a blank row.
  const std::vector<Case> cases = {
      {[&] { Win.PutTextCentred(2, 7, 0, five); }, 38},          // 40 - 5 div 2
      {[&] { Win.PutTextCentred(2, 7, 0, "abcdef"); }, 37},      // 40 - 6 div 2
      {[&] { Win.PutTextBetween(10, 20, 2, 7, 0, five); }, 13},  // 10 + (11 - 5) div 2
      {[&] { Win.PutTextBetween(10, 19, 2, 7, 0, five); }, 12},  // 10 + (10 - 5) div 2
      {[&] { Win.PutTextBetween(10, 14, 2, 7, 0, five); }, 10},  // exactly fits
      {[&] { Win.PutTextBetween(10, 12, 2, 7, 0, five); }, 10},  // longer: runs past Right
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Rig.M.Screen.SetMode(3);
    cases[i].Write();
    // A blank just left of "ab" pins the starting column from both sides.
    EXPECT_EQ(At(cases[i].Col - 1, 2).Ch, ' ');
    EXPECT_EQ(Rig.Chars(cases[i].Col, 2, 2), "ab");
  }
}

TEST_F(KitTest, WritesAreNotClippedAndDoNotMoveTheCursor) {
  Rig.M.Screen.CursorCol = 5;
  Rig.M.Screen.CursorRow = 6;
  // Four characters from column 79 fill 79 and 80, then carry on at column 1 of row 4.
  Win.PutText(79, 3, 15, 4, "abcd");
  EXPECT_EQ(Rig.Chars(79, 3, 2), "ab");
  EXPECT_EQ(Rig.Chars(1, 4, 2), "cd");
  EXPECT_EQ(At(1, 4).Attr, 0x4F);
  Win.PutString(79, 25, 0x1E, "abcd");  // past the last cell: dropped
  EXPECT_EQ(Rig.Chars(79, 25, 2), "ab");
  EXPECT_EQ(Rig.M.Screen.CursorCol, 5);
  EXPECT_EQ(Rig.M.Screen.CursorRow, 6);
}

TEST_F(KitTest, RepeatCharGivesOneCopyForCountsOutsideOneToEighty) {
  // The cases stand on both sides of each limit: 81 falls back to one character, not to 80.
  const std::vector<std::pair<int, std::size_t>> cases = {{-3, 1}, {0, 1}, {1, 1}, {7, 7}, {80, 80}, {81, 1}};
  for (auto [count, len] : cases) {
    Text t = WinKit::RepeatChar(count, 196);
    EXPECT_EQ(t, Text(len, '\xC4')) << count;
  }
}

TEST_F(KitTest, ClearRectCutsRightAt80AndDoesNothingWhenTopIsBelowBottom) {
  Win.FillRect(1, 1, 80, 25, 0, 0, 'x');
  // Right is cut from 85 to 80, so only columns 78 to 80 of rows 1 and 2 are cleared.
  Win.ClearRect(78, 1, 85, 2, 7, 1);
  EXPECT_EQ(Rig.Chars(77, 1, 4), "x   ");
  EXPECT_EQ(Rig.Chars(1, 2, 6), "xxxxxx");  // the linear wrap would have reached here
  EXPECT_EQ(Rig.Chars(1, 3, 6), "xxxxxx");
  EXPECT_EQ(At(80, 2).Attr, 0x17);
  Win.ClearRect(1, 10, 5, 9, 7, 1);
  EXPECT_EQ(Rig.Chars(1, 9, 5), "xxxxx");
  EXPECT_EQ(Rig.Chars(1, 10, 5), "xxxxx");
}

TEST_F(KitTest, ScreenSlotsKeepCellsCursorAndShapeAndStayFilled) {
  Win.PutText(3, 4, 15, 1, "slot one");
  TextScreen& s = Rig.M.Screen;
  s.CursorCol = 12;
  s.CursorRow = 7;
  s.CursorStart = 0;
  s.CursorEnd = 13;
  Win.StoreScreen(1);
  Win.PutText(1, 1, 15, 1, "other");
  // Slot 10 is the highest that works; the misuse test shows 11 stopping.
  Win.StoreScreen(10);
  // The second pass proves that recalling a slot does not empty it. The cursor shape is changed
  // before each recall so that the stored 0 and 13 must really come back.
  for (int pass = 0; pass < 2; ++pass) {
    s.SetMode(3);
    s.CursorStart = 6;
    s.CursorEnd = 7;
    Win.RecallScreen(1);
    EXPECT_EQ(Rig.Chars(3, 4, 8), "slot one");
    EXPECT_EQ(At(3, 4).Attr, 0x1F);
    EXPECT_EQ(At(1, 1).Ch, ' ');
    EXPECT_EQ(s.CursorCol, 12);
    EXPECT_EQ(s.CursorRow, 7);
    EXPECT_EQ(s.CursorStart, 0);
    EXPECT_EQ(s.CursorEnd, 13);
  }
  Win.RecallScreen(10);
  EXPECT_EQ(Rig.Chars(1, 1, 5), "other");
}

TEST_F(KitTest, WindowsStackAndCloseNewestFirst) {
  Win.FillRect(1, 1, 80, 25, 7, 1, '.');
  TextScreen& s = Rig.M.Screen;
  s.CursorCol = 2;
  s.CursorRow = 3;
  long heap = Rig.M.HeapFree;
  Win.OpenWindow(5, 5, 20, 10, 15, 4, 1);
  EXPECT_EQ(At(5, 5).Ch, 0xDA);
  EXPECT_EQ(At(6, 6).Ch, ' ');
  // Moving the cursor between the two openings gives each window a different position to restore:
  // 9 for the second, column 2 and row 3 for the first.
  s.CursorCol = 9;
  s.CursorRow = 9;
  Win.OpenWindow(15, 8, 30, 12, 14, 2, 2);
  EXPECT_EQ(At(15, 8).Ch, 0xC9);
  EXPECT_LT(Rig.M.HeapFree, heap);

  Win.CloseWindow();
  // Cells (15,8) and (20,10) lie in both windows, (25,11) only in the second, so closing it must
  // bring back the first window and the dots alike.
  EXPECT_EQ(At(15, 8).Ch, ' ');  // the first window's inside shows again
  EXPECT_EQ(At(20, 10).Ch, 0xD9);
  EXPECT_EQ(At(25, 11).Ch, '.');
  EXPECT_EQ(s.CursorCol, 9);
  Win.CloseWindow();
  EXPECT_EQ(Rig.Chars(5, 5, 16), std::string(16, '.'));
  EXPECT_EQ(At(5, 5).Attr, 0x17);
  EXPECT_EQ(s.CursorCol, 2);
  EXPECT_EQ(s.CursorRow, 3);
  EXPECT_EQ(Rig.M.HeapFree, heap);

  Win.CloseWindow();  // none open: nothing happens
  EXPECT_EQ(Rig.M.HeapFree, heap);
  EXPECT_EQ(At(5, 5).Ch, '.');
}

TEST_F(KitTest, MisuseStopsWithItsLineOnTheScreenAfterFiveSeconds) {
  struct Case {
    std::function<void(WinKit&, Machine&)> Misuse;
    std::string Line;
  };
  const std::vector<Case> cases = {
      {[](WinKit& w, Machine&) { w.StoreScreen(11); }, "1) -- Max_Screens exceeded."},
      {[](WinKit& w, Machine&) { w.RecallScreen(11); }, "1) -- Max_Screens exceeded."},
      {[](WinKit& w, Machine&) { w.RecallScreen(3); }, "2) -- Screen not previously saved, cannot Restore."},
      {[](WinKit& w, Machine&) {
         // Ten windows may be open at once; the eleventh opening stops.
         for (int i = 0; i < 11; ++i) w.OpenWindow(1, 1, 10, 5, 7, 1, 1);
       },
       "4) -- Max_Windows exceeded."},
      {[](WinKit& w, Machine& m) {
         // A window saves two bytes for each cell it covers, 100 for 10 by 5, so this is one byte
         // short.
         m.HeapFree = 2 * 10 * 5 - 1;
         w.OpenWindow(1, 1, 10, 5, 7, 1, 1);
       },
       "5) -- Insufficient memory to create window."},
      {[](WinKit& w, Machine& m) {
         // A stored screen takes 80 * 25 * 2 = 4000 bytes. One byte short gives the catch-all
         // message, not the window's number 5.
         m.HeapFree = 3999;
         w.StoreScreen(2);
       },
       "?) -- Utterly confused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    TuiRig rig;
    WinKit win(rig.M);
    win.Init();
    std::string caught;
    try {
      c.Misuse(win, rig.M);
    } catch (const FatalStop& stop) {
      caught = stop.Line;
    }
    std::string line = "Fatal Error (WinTTT No. " + c.Line;
    EXPECT_EQ(caught, line);
    EXPECT_EQ(rig.Chars(1, 25, static_cast<int>(line.size())), line);
    EXPECT_EQ(rig.Fe.PausedMs, 5000u);
  }
}

TEST_F(KitTest, ExactlyEnoughMemoryIsEnough) {
  // Room for one stored screen and one window. If the second store into slot 1 took memory again,
  // the window could not open.
  Rig.M.HeapFree = 4000 + 2 * 10 * 5;
  Win.StoreScreen(1);
  Win.StoreScreen(1);  // the slot keeps its memory
  Win.OpenWindow(1, 1, 10, 5, 7, 1, 1);
  EXPECT_EQ(Rig.M.HeapFree, 0);
  Win.CloseWindow();
  // Only the window's 100 bytes return; the slot keeps its 4000.
  EXPECT_EQ(Rig.M.HeapFree, 100);
}

TEST_F(KitTest, InitTellsMonochromeFromColour) {
  Win.Init();
  EXPECT_EQ(Win.ScreenSegment, 0xB800);
  Rig.M.Screen.SetMode(7);
  // Init runs again after the switch to mode 7, monochrome text, whose memory is at segment B000
  // instead of B800.
  Win.Init();
  EXPECT_EQ(Win.ScreenSegment, 0xB000);
}

}  // namespace
}  // namespace px
