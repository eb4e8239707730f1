/*
 * Checks how keys, pointer moves and mouse buttons from a scripted front-end become the one-byte
 * codes of ReadKeyCode. The reading tests queue events on the rig's front-end, read codes through
 * a KeyInput bound to the rig's machine, and check counters such as PausedMs and Waits.
 * InitKeyInput runs before the first read, since it detects the mouse and sets the dead zone. A
 * read that yields a mouse code leaves a queued key for the next read.
 */
#include "tui/key_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "tui/tui_rig.h"

namespace px {
namespace {

using test::TuiRig;
using When = ScriptedFrontend::When;

// The pointer is parked at (319, 103), cell c 39, r 12 counted from 0; a
// move by 8 pixels is one cell.
constexpr int ParkCol = 39;
constexpr int ParkRow = 12;

// Rig must stay declared before Input, which is constructed from its machine.
struct KeyTest : ::testing::Test {
  TuiRig Rig;
  KeyInput Input{Rig.M};
  void SetUp() override { Input.InitKeyInput(); }
};

TEST_F(KeyTest, StartUpFindsTheMouseAndSetsDeadZoneOne) {
  EXPECT_TRUE(Input.MousePresent);
  EXPECT_EQ(Input.MouseDeadZone, 1);
  TuiRig noMouse(false);
  KeyInput k(noMouse.M);
  k.InitKeyInput();
  EXPECT_FALSE(k.MousePresent);
  EXPECT_EQ(k.MouseDeadZone, 0);
}

// The cases fit quiet columns from 40 - D to 40 + D: dead zone 3 leaves 37 to 43 without a code,
// so 36 reads as left and 44 as right. At dead zone 1 the quiet rows are 12 to 14.
TEST_F(KeyTest, MouseThresholdsAroundTheParkedCell) {
  struct Case {
    int DeadZone, Col, Row;
    uint8_t Code;  // 0: no mouse code, the following key comes through
  };
  const std::vector<Case> cases = {
      {1, 39, 12, 0},          {1, 39, 11, MouseUp},    {1, 39, 0, MouseUp},
      {1, 39, 14, 0},          {1, 39, 15, MouseDown},  {1, 39, 24, MouseDown},
      {1, 38, 12, MouseLeft},  {1, 41, 12, 0},          {1, 42, 12, MouseRight},
      {3, 36, 12, MouseLeft},  {3, 37, 12, 0},          {3, 43, 12, 0},
      {3, 44, 12, MouseRight},
      // With dead zone 0 the parked pointer itself already reads as left.
      {0, 39, 12, MouseLeft},
      // Vertical wins over horizontal.
      {1, 70, 20, MouseDown},  {1, 5, 2, MouseUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "D " << c.DeadZone << " c " << c.Col << " r " << c.Row);
    // A fresh rig for each case, because a mouse code leaves 'k' unread and it would come up in
    // the next case.
    TuiRig rig;
    KeyInput keys(rig.M);
    keys.InitKeyInput();
    // Set after InitKeyInput, which writes 1 here.
    keys.MouseDeadZone = static_cast<int16_t>(c.DeadZone);
    rig.Fe.MoveMouse(8 * (c.Col - ParkCol), 8 * (c.Row - ParkRow)).Key('k');
    EXPECT_EQ(keys.ReadKeyCode(), c.Code ? c.Code : 'k');
  }
}

TEST_F(KeyTest, ButtonsAloneGiveTheirCodesBothTogetherGiveNone) {
  struct Case {
    uint16_t Bits;
    uint8_t Code;
  };
  for (Case c : {Case{1, MouseLeftButton}, Case{2, MouseRightButton}, Case{3, 'k'}}) {
    SCOPED_TRACE(c.Bits);
    TuiRig rig;
    KeyInput keys(rig.M);
    keys.InitKeyInput();
    rig.Fe.Buttons(c.Bits).Key('k');
    EXPECT_EQ(keys.ReadKeyCode(), c.Code);
    // A button code is followed by a pause of 150 ms, a key is not.
    EXPECT_EQ(rig.Fe.PausedMs, c.Code == 'k' ? 0u : 150u);
  }
}

TEST_F(KeyTest, MovementReplacesAButtonCode) {
  // 64 pixels are 8 cells, so the pointer stands on row 20; the missing pause shows that no button
  // code was returned.
  Rig.Fe.Buttons(1, When::Now).MoveMouse(0, 64, When::Now);
  EXPECT_EQ(Input.ReadKeyCode(), MouseDown);
  EXPECT_EQ(Rig.Fe.PausedMs, 0u);
}

TEST_F(KeyTest, AHeldButtonRepeatsAndReleaseEndsTheWait) {
  Rig.Fe.Buttons(1);
  EXPECT_EQ(Input.ReadKeyCode(), MouseLeftButton);
  // No release was scripted yet, so the button is still down.
  EXPECT_EQ(Input.ReadKeyCode(), MouseLeftButton);
  Rig.Fe.Buttons(0).Key('z');
  Input.WaitMouseRelease();
  EXPECT_EQ(Rig.Fe.Pending(), 1u);  // the release was read, the key not yet
  EXPECT_EQ(Input.ReadKeyCode(), 'z');
  int waits = Rig.Fe.Waits;
  Input.WaitMouseRelease();  // nothing held: returns without waiting
  EXPECT_EQ(Rig.Fe.Waits, waits);
}

TEST_F(KeyTest, AMouseCodeWinsAndTheWaitingKeyStaysQueued) {
  Rig.Fe.Key('a', When::Now).MoveMouse(0, -16, When::Now);
  EXPECT_EQ(Input.ReadKeyCode(), MouseUp);
  EXPECT_TRUE(Input.KeyWaiting());
  EXPECT_EQ(Input.ReadKeyCode(), 'a');  // the pointer was parked again
}

TEST_F(KeyTest, WithoutAMouseOnlyKeysCount) {
  TuiRig rig(false);
  KeyInput keys(rig.M);
  keys.InitKeyInput();
  rig.Fe.MoveMouse(0, -80).Buttons(1).Key('k');
  EXPECT_EQ(keys.ReadKeyCode(), 'k');
  EXPECT_EQ(rig.Fe.PausedMs, 0u);
}

TEST_F(KeyTest, KeysBecomeOneByteCodes) {
  struct Case {
    bool Extended;
    uint8_t Value;
    uint8_t Code;
  };
  // An extended key gives its scan code plus 128: 72 becomes 200 and 127 becomes 255. Plain codes
  // from 128 up share that range, as 0xE1 does.
  const std::vector<Case> cases = {
      {false, 'a', 'a'},   {false, 13, KeyEnter}, {false, 27, KeyEsc}, {false, 0xE1, 0xE1},
      {true, 72, KeyUp},   {true, 80, KeyDown},   {true, 59, KeyF1},   {true, 68, KeyF10},
      {true, 71, KeyHome}, {true, 79, KeyEnd},    {true, 3, MouseRight},  // the NUL key
      {true, 127, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Value));
    if (c.Extended) Rig.Fe.Extended(c.Value);
    else Rig.Fe.Key(c.Value);
    EXPECT_EQ(Input.ReadKeyCode(), c.Code);
  }
}

TEST_F(KeyTest, ExtendedKeysAboveScanCode127AreDropped) {
  // Adding 128 to 200 would wrap to 72 in a byte, the plain letter H.
  Rig.Fe.Extended(128).Extended(200).Key('n');
  EXPECT_EQ(Input.ReadKeyCode(), 'n');
}

TEST_F(KeyTest, TheReaderBlocksInsteadOfSpinning) {
  Rig.Fe.Key('x');
  EXPECT_EQ(Input.ReadKeyCode(), 'x');
  EXPECT_EQ(Rig.Fe.Waits, 1);
  // With the script used up, the next wait throws instead of hanging the test.
  EXPECT_THROW(Input.ReadKeyCode(), ScriptExhausted);
}

TEST_F(KeyTest, KeyWaitingDoesNotConsume) {
  Rig.Fe.Key('q', When::Now);
  EXPECT_TRUE(Input.KeyWaiting());
  EXPECT_TRUE(Input.KeyWaiting());
  EXPECT_EQ(Input.ReadKeyCode(), 'q');
  EXPECT_FALSE(Input.KeyWaiting());
}

TEST_F(KeyTest, BeepIsTwoTonesThenSilence) {
  Input.Beep();
  EXPECT_EQ(Rig.Fe.Beeps, 1);
  EXPECT_EQ(Rig.M.ToneCount, 2u);
  EXPECT_EQ(Rig.M.LastToneHz, 250);
  EXPECT_EQ(Rig.Fe.PausedMs, 25u);
}

// A silenced speaker keeps the beep's timing but sends no tone out.
TEST_F(KeyTest, BeepWithTheSpeakerOffSendsNothing) {
  Rig.M.SpeakerOn = false;
  Input.Beep();
  EXPECT_EQ(Rig.Fe.Beeps, 0);
  // ToneCount rises even in silence; the front-end's Beeps shows whether a tone was sent.
  EXPECT_EQ(Rig.M.ToneCount, 2u);
  EXPECT_EQ(Rig.Fe.PausedMs, 25u);
}

}  // namespace
}  // namespace px
