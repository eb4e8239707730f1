#include "tui/pop_up_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tui/tui_rig.h"

namespace px {
namespace {

using test::TuiRig;

constexpr uint8_t Marker = 16;

// A menu of n items "Item 1".."Item n" in the main menu's colours.
MenuRecord MakeMenu(int n, int columns, uint8_t prefix, uint8_t style = 5, uint8_t margin = 5) {
  MenuRecord m;
  m.Title = " Test ";
  m.Subtitle = "Menu ";
  for (int i = 1; i <= n; ++i) m.Items[static_cast<std::size_t>(i)] = "Item " + std::to_string(i);
  m.ItemCount = static_cast<int16_t>(n);
  m.Columns = static_cast<uint8_t>(columns);
  m.PrefixStyle = prefix;
  m.BoxStyle = style;
  m.Margin = margin;
  m.HiFore = 15;
  m.HiBack = 4;
  m.LoFore = 7;
  m.LoBack = 1;
  m.FrameFore = 11;
  m.AllowEsc = true;
  return m;
}

// Puts one code into the script the way a user produces it: extended keys
// by scan code, mouse codes by moving the pointer out of its dead zone
// (2 columns in a menu) or by a button press.
void Feed(ScriptedFrontend& fe, uint8_t code) {
  switch (code) {
    case MouseUp: fe.MoveMouse(0, -16); break;
    case MouseDown: fe.MoveMouse(0, 24); break;
    case MouseLeft: fe.MoveMouse(-16, 0); break;
    case MouseRight: fe.MoveMouse(32, 0); break;
    case MouseLeftButton: fe.Click(1); break;
    case MouseRightButton: fe.Click(2); break;
    default:
      if (code >= 128) fe.Extended(static_cast<uint8_t>(code - 128));
      else fe.Key(code);
  }
}

struct MenuRun {
  int16_t Choice = 0;
  int16_t Cancelled = -1;
  uint8_t LastKey = 0;
  bool Waiting = false;  // the menu was still waiting when the script ended
};

struct MenuTest : ::testing::Test {
  TuiRig Rig;
  WinKit Win{Rig.M};
  KeyInput Input{Rig.M};
  void SetUp() override {
    Input.InitKeyInput();
    Win.Init();
  }

  MenuRun Run(const MenuRecord& menu, int16_t choice, const std::vector<uint8_t>& codes, bool keep = false) {
    for (uint8_t c : codes) Feed(Rig.Fe, c);
    MenuRun r;
    r.Choice = choice;
    try {
      ShowMenu(Win, Input, menu, keep, r.Choice, r.Cancelled);
    } catch (const ScriptExhausted&) {
      r.Waiting = true;
    }
    r.LastKey = Input.LastKey;
    return r;
  }

  // The rows that show the selection marker in a column.
  std::vector<int> MarkerRows(int col) const {
    std::vector<int> rows;
    for (int row = 1; row <= 25; ++row)
      if (Rig.M.Screen.Get(col, row).Ch == Marker) rows.push_back(row);
    return rows;
  }
};

struct MoveCase {
  int16_t From;
  uint8_t Code;
  int16_t To;
};

// Opens the menu on the case's first item, sends its code and then Esc, and
// returns the item under the bar when the menu was left.
int16_t MoveThenEsc(TuiRig& rig, const MenuRecord& menu, const MoveCase& c, int16_t& cancelled) {
  WinKit win(rig.M);
  KeyInput keys(rig.M);
  keys.InitKeyInput();
  Feed(rig.Fe, c.Code);
  Feed(rig.Fe, KeyEsc);
  int16_t choice = c.From;
  ShowMenu(win, keys, menu, false, choice, cancelled);
  return choice;
}

TEST_F(MenuTest, BarMovesInAOneColumnMenu) {
  const std::vector<MoveCase> cases = {
      {8, KeyDown, 1},    {3, KeyDown, 4},     {1, KeyUp, 8},       {3, KeyUp, 2},
      {1, KeyLeft, 8},    {4, KeyLeft, 3},     {8, KeyRight, 1},    {4, KeySpace, 5},
      {5, KeyHome, 1},    {2, KeyEnd, 8},      {8, MouseDown, 8},   {3, MouseDown, 4},
      {1, MouseUp, 1},    {3, MouseUp, 2},     {3, MouseLeft, 2},   {1, MouseLeft, 1},
      {3, MouseRight, 3}, {5, KeyPgDn, 5},     {5, 'x', 5},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.From << " code " << int(c.Code));
    TuiRig rig;
    MenuRecord m = MakeMenu(8, 1, 3);
    m.BoxTop = 4;
    int16_t cancelled = 0;
    EXPECT_EQ(MoveThenEsc(rig, m, c, cancelled), c.To);
    EXPECT_EQ(cancelled, 1);
    // Exactly one marker, beside the item under the bar: items of 9 ("F1 Item 1")
    // in style 5 with margin 5 give X 29, marker column 35, items from row 9.
    std::vector<std::pair<int, int>> markers;
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col)
        if (rig.M.Screen.Get(col, row).Ch == Marker) markers.emplace_back(col, row);
    EXPECT_EQ(markers, (std::vector<std::pair<int, int>>{{35, 8 + c.To}}));
  }
}

TEST_F(MenuTest, BarMovesInAThreeColumnMenuOfEightItems) {
  const std::vector<MoveCase> cases = {
      {7, KeyDown, 2},     {8, KeyDown, 3},     {6, KeyDown, 1},    {4, KeyDown, 7},
      {1, KeyUp, 6},       {2, KeyUp, 7},       {3, KeyUp, 8},      {5, KeyUp, 2},
      {1, KeyLeft, 8},     {8, KeyRight, 1},    {3, KeyRight, 4},   {2, MouseDown, 5},
      {7, MouseDown, 7},   {2, MouseUp, 2},     {5, MouseUp, 2},    {4, MouseLeft, 4},
      {5, MouseLeft, 4},   {3, MouseRight, 3},  {7, MouseRight, 8}, {8, MouseRight, 8},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.From << " code " << int(c.Code));
    TuiRig rig;
    int16_t cancelled = 0;
    EXPECT_EQ(MoveThenEsc(rig, MakeMenu(8, 3, 0), c, cancelled), c.To);
  }
}

TEST_F(MenuTest, ThreeColumnItemsSitInRowsOfThree) {
  // W 6 ("Item 1"), m 5, style 5: S = 10 + 3 * 7 + 1 = 32, X = 24, Y = 4, H = 4.
  MenuRecord m = MakeMenu(8, 3, 0);
  m.BoxTop = 4;
  Run(m, 5, {});
  EXPECT_EQ(Rig.Chars(31, 9, 6), "Item 1");
  EXPECT_EQ(Rig.Chars(38, 9, 6), "Item 2");
  EXPECT_EQ(Rig.Chars(45, 9, 6), "Item 3");
  EXPECT_EQ(Rig.Chars(31, 10, 6), "Item 4");
  EXPECT_EQ(Rig.Chars(38, 11, 6), "Item 8");
  EXPECT_EQ(Rig.M.Screen.Get(37, 10).Ch, Marker);  // item 5 selected
  EXPECT_EQ(Rig.M.Screen.Get(38, 10).Attr, 0x4F);
  EXPECT_EQ(Rig.M.Screen.Get(31, 10).Attr, 0x17);
}

TEST_F(MenuTest, EnterAndLeftButtonChooseEscAndRightButtonLeave) {
  struct Case {
    uint8_t Code;
    int16_t Cancelled;
  };
  for (Case c : {Case{KeyEnter, 0}, Case{MouseLeftButton, 0}, Case{KeyEsc, 1}, Case{MouseRightButton, 1}}) {
    SCOPED_TRACE(int(c.Code));
    TuiRig rig;
    WinKit win(rig.M);
    KeyInput keys(rig.M);
    keys.InitKeyInput();
    Feed(rig.Fe, KeyDown);
    Feed(rig.Fe, c.Code);
    int16_t choice = 2, cancelled = 7;
    ShowMenu(win, keys, MakeMenu(8, 1, 3), false, choice, cancelled);
    EXPECT_EQ(choice, 3);
    EXPECT_EQ(cancelled, c.Cancelled);
    EXPECT_EQ(keys.LastKey, c.Code);
    EXPECT_EQ(keys.MouseDeadZone, 2);
  }
}

TEST_F(MenuTest, WithoutAllowEscEscAndRightButtonMoveTheBarToTheLastItem) {
  MenuRecord m = MakeMenu(6, 1, 0);
  m.AllowEsc = false;
  // The right button is released a few polls after its press was read, as
  // a user's click is; a held one would go on repeating its code.
  Feed(Rig.Fe, KeyEsc);
  Feed(Rig.Fe, KeyUp);
  Rig.Fe.Buttons(2);
  Rig.Fe.Add([] {
    ScriptedFrontend::Event e;
    e.What = ScriptedFrontend::Event::Kind::Buttons;
    e.Trigger = ScriptedFrontend::When::AfterPolls;
    e.Polls = 1;
    return e;
  }());
  MenuRun r = Run(m, 2, {KeyEnter});
  EXPECT_EQ(r.Choice, 6);
  EXPECT_EQ(r.Cancelled, 0);
  r = Run(m, 1, {KeyEsc});
  EXPECT_TRUE(r.Waiting);  // Esc did not end the menu
  // Six items of 6 in style 5, margin 5: X 31, Y 7, items on rows 12..17.
  EXPECT_EQ(MarkerRows(37), std::vector<int>{17});
}

TEST_F(MenuTest, HotKeysOfTheMainMenuShape) {
  // Eight items with function-key prefixes: F1..F8 and digits 1..8 choose
  // at once; F9, F10, 9 and letters do nothing.
  struct Case {
    uint8_t Code;
    std::optional<int16_t> Chosen;
  };
  const std::vector<Case> cases = {
      {KeyF1, 1},  {KeyF1 + 4, 5}, {KeyF1 + 7, 8}, {'1', 1},         {'8', 8},
      {'4', 4},    {KeyF1 + 8, {}}, {KeyF10, {}},  {'9', {}},        {'0', {}},
      {'a', {}},   {'A', {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Code));
    TuiRig rig;
    WinKit win(rig.M);
    KeyInput keys(rig.M);
    keys.InitKeyInput();
    Feed(rig.Fe, c.Code);
    Feed(rig.Fe, KeyEsc);
    int16_t choice = 2, cancelled = 0;
    ShowMenu(win, keys, MakeMenu(8, 1, 3), false, choice, cancelled);
    EXPECT_EQ(cancelled, c.Chosen ? 0 : 1);
    EXPECT_EQ(choice, c.Chosen.value_or(2));
    EXPECT_EQ(keys.LastKey, c.Chosen ? c.Code : KeyEsc);
  }
}

TEST_F(MenuTest, PrefixRulesByItemCount) {
  struct Case {
    int N;
    uint8_t Style;
    int Columns;
    std::string First, Tenth;      // texts of items 1 and 10 (empty: no tenth)
    std::vector<uint8_t> Chooses;  // hot keys that choose, with the item
    std::vector<int> Items;
    std::vector<uint8_t> Ignored;  // hot keys that do nothing
  };
  const std::vector<Case> cases = {
      {5, 1, 1, "1 Item 1", "", {'5'}, {5}, {KeyF1, 'A'}},
      {5, 2, 1, "A Item 1", "", {'E'}, {5}, {'e', '1', 'F'}},
      {5, 3, 1, "F1 Item 1", "", {KeyF1 + 2, '2'}, {3, 2}, {'A', '6'}},
      {10, 1, 2, "F1  Item 1", "F10 Item 10", {KeyF10, '5'}, {10, 5}, {'A'}},
      {11, 1, 2, "A Item 1", "J Item 10", {'K', 'C'}, {11, 3}, {'k', '1', KeyF1, 'L'}},
      {26, 3, 3, "A Item 1", "J Item 10", {'Z'}, {26}, {'1', KeyF1, 'z'}},
      {27, 2, 3, "Item 1", "Item 10", {}, {}, {'A', '1', KeyF1}},
      {5, 7, 1, "Item 1", "", {}, {}, {'1', 'A', KeyF1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.N << " items, style " << int(c.Style));
    auto runWith = [&](uint8_t code, TuiRig& rig) {
      WinKit win(rig.M);
      KeyInput keys(rig.M);
      keys.InitKeyInput();
      Feed(rig.Fe, code);
      Feed(rig.Fe, KeyEsc);
      MenuRun r;
      r.Choice = 1;
      ShowMenu(win, keys, MakeMenu(c.N, c.Columns, c.Style, 0, 0), false, r.Choice, r.Cancelled);
      return r;
    };
    for (std::size_t i = 0; i < c.Chooses.size(); ++i) {
      TuiRig rig;
      MenuRun r = runWith(c.Chooses[i], rig);
      EXPECT_EQ(r.Cancelled, 0) << int(c.Chooses[i]);
      EXPECT_EQ(r.Choice, c.Items[i]) << int(c.Chooses[i]);
    }
    for (uint8_t code : c.Ignored) {
      TuiRig rig;
      MenuRun r = runWith(code, rig);
      EXPECT_EQ(r.Cancelled, 1) << int(code);
      EXPECT_EQ(r.Choice, 1) << int(code);
    }
    // Texts as drawn: style 0, margin 0, so the texts of the first row start
    // at column X + 1; find item 1 by its text on the first item row.
    TuiRig rig;
    MenuRun r = runWith(KeyEsc, rig);
    (void)r;
    bool found = false;
    for (int row = 1; row <= 25 && !found; ++row) {
      std::string line = rig.Chars(1, row, 80);
      if (line.find(c.First) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << c.First;
    if (!c.Tenth.empty()) {
      bool tenth = false;
      for (int row = 1; row <= 25 && !tenth; ++row)
        if (rig.Chars(1, row, 80).find(c.Tenth) != std::string::npos) tenth = true;
      EXPECT_TRUE(tenth) << c.Tenth;
    }
  }
}

TEST_F(MenuTest, TheCallersRecordStaysUnchanged) {
  MenuRecord m = MakeMenu(12, 7, 1, 42, 30);  // prefixes, fitting and style all adjusted
  const MenuRecord before = m;
  Run(m, 1, {KeyDown, KeyEnter});
  EXPECT_EQ(m.Items, before.Items);
  EXPECT_EQ(m.ItemCount, before.ItemCount);
  EXPECT_EQ(m.Columns, before.Columns);
  EXPECT_EQ(m.PrefixStyle, before.PrefixStyle);
  EXPECT_EQ(m.BoxStyle, before.BoxStyle);
}

TEST_F(MenuTest, KeepScreenPutsTheCoveredCellsBack) {
  Win.FillRect(1, 1, 80, 25, 1, 1, 219);
  const auto before = Rig.M.Screen.Cells();
  Run(MakeMenu(8, 1, 3), 1, {KeyDown, KeyEnter}, true);
  EXPECT_EQ(Rig.M.Screen.Cells(), before);
  Run(MakeMenu(8, 1, 3), 1, {KeyEnter}, false);
  EXPECT_NE(Rig.M.Screen.Cells(), before);
}

TEST_F(MenuTest, KeysTypedAheadAreDroppedBeforeEachRead) {
  Rig.Fe.Key('5', ScriptedFrontend::When::Now);
  MenuRun r = Run(MakeMenu(8, 1, 3), 1, {KeyDown, KeyEnter});
  EXPECT_EQ(r.Choice, 2);
  EXPECT_EQ(r.Cancelled, 0);
}

TEST_F(MenuTest, WideItemsAreCutOrColumnsDropped) {
  struct Case {
    int Columns, ItemLength;
    uint8_t Margin;
    int Width;        // the common width
    bool SideBySide;  // items 1 and 2 share a row
  };
  // Style 1 (b 2): A = 79 - 2m - 2.
  const std::vector<Case> cases = {
      // m 5, A 67: 2 x 31 fits.
      {2, 30, 5, 30, true},
      // 2 x 34 > 67 but 2 x 31 <= 67: cut to 67 div 2 - 1 = 32.
      {2, 33, 5, 32, true},
      // 2 x 41 and 2 x 38 too wide: one column, width kept.
      {1, 40, 5, 40, false},
      {2, 40, 5, 40, false},
      // m 20, A 37: 2 x 19 > 37, 2 x 16 <= 37: cut to 37 div 2 - 1 = 17.
      {2, 18, 20, 17, true},
      // One column of 72: 73 > 67 and 70 > 67, so no column fits: W = 66.
      {1, 72, 5, 66, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Columns << " x " << c.ItemLength);
    TuiRig rig;
    WinKit win(rig.M);
    KeyInput keys(rig.M);
    keys.InitKeyInput();
    MenuRecord m;
    m.ItemCount = 2;
    m.Columns = static_cast<uint8_t>(c.Columns);
    m.BoxStyle = 1;
    m.Margin = c.Margin;
    m.Items[1] = std::string(static_cast<std::size_t>(c.ItemLength), 'a');
    m.Items[2] = std::string(static_cast<std::size_t>(c.ItemLength), 'b');
    Feed(rig.Fe, KeyEsc);
    int16_t choice = 2, cancelled = 0;
    ShowMenu(win, keys, m, false, choice, cancelled);
    // Item 2 is selected: its text runs in white on red for exactly W cells.
    int row = 0, col = 0;
    for (int r = 1; r <= 25 && !row; ++r)
      for (int x = 1; x <= 80; ++x)
        if (rig.M.Screen.Get(x, r).Ch == Marker) {
          row = r;
          col = x + 1;
          break;
        }
    ASSERT_NE(row, 0);
    int width = 0;
    while (col + width <= 80 && rig.M.Screen.Get(col + width, row).Attr == 0x4F) ++width;
    EXPECT_EQ(width, c.Width);
    EXPECT_EQ(rig.Chars(col, row, c.Width), std::string(static_cast<std::size_t>(c.Width), 'b'));
    int left = col - c.Width - 1;
    EXPECT_EQ(left >= 1 && rig.M.Screen.Get(left, row).Ch == 'a', c.SideBySide);
  }
}

TEST_F(MenuTest, ABoxAsWideAsTheScreenStartsAtColumnOne) {
  // Margin 0, style 0, one item of 78: S = 79, which centring would put at column 0.
  MenuRecord m;
  m.ItemCount = 1;
  m.Items[1] = std::string(78, 'w');
  Win.FillRect(1, 1, 80, 25, 0, 0, '.');
  Run(m, 1, {KeyEnter});
  int row = 0;
  for (int r = 1; r <= 25; ++r)
    if (Rig.M.Screen.Get(1, r).Ch == Marker) row = r;
  ASSERT_NE(row, 0);
  EXPECT_EQ(Rig.Chars(2, row, 78), std::string(78, 'w'));
  EXPECT_EQ(Rig.M.Screen.Get(80, row - 1).Ch, '.');  // nothing wrapped to the row above
}

TEST_F(MenuTest, AMenuTooTallKeepsTheItemsThatFit) {
  // 30 items, one column, style 1, a title: B 2, H 2, so 25 - 2 - 2 - 1 = 20 items fit.
  MenuRecord m = MakeMenu(30, 1, 0, 1);
  m.Subtitle.clear();
  MenuRun r = Run(m, 1, {KeyEnd, KeyEsc});
  EXPECT_EQ(r.Choice, 20);
  r = Run(m, 1, {KeyUp, KeyEsc});
  EXPECT_EQ(r.Choice, 20);
  r = Run(m, 25, {KeyEsc});  // a first choice the menu cannot show starts on item 1
  EXPECT_EQ(r.Choice, 1);
}

}  // namespace
}  // namespace px
