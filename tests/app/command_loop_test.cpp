// The whole program through the scripted front-end: drive prompt, main menu,
// the eight commands, the exit question and the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "app/menu_commands.h"
#include "app/picture_commands.h"
#include "support/program_fixture.h"
#include "app/title_screen.h"

namespace px {
namespace {

using test::ProgramFixture;
using test::ProgramOptions;
using test::ProgramRun;
using test::ScanF1;

constexpr uint8_t ScanDown = 80;
constexpr uint8_t ScanEnd = 79;
constexpr uint8_t Marker = 16;
constexpr int MarkerCol = 25;  // the main menu's marker column; item i on row 8 + i

// The rows of the main menu that show the selection marker.
std::vector<int> MarkerRows(const ProgramFixture& f) {
  std::vector<int> rows;
  for (int r = 9; r <= 16; ++r)
    if (f.Ch(MarkerCol, r) == Marker) rows.push_back(r);
  return rows;
}

TEST(CommandLoop, ExitQuestionAnswers) {
  struct Case {
    const char* Name;
    std::function<void(ScriptedFrontend&)> Answer;
    bool Leaves;
  };
  const std::vector<Case> cases = {
      {"y", [](ScriptedFrontend& fe) { fe.Key('y'); }, true},
      {"Y", [](ScriptedFrontend& fe) { fe.Key('Y'); }, true},
      {"n", [](ScriptedFrontend& fe) { fe.Key('n'); }, false},
      {"N", [](ScriptedFrontend& fe) { fe.Key('N'); }, false},
      {"right button", [](ScriptedFrontend& fe) { fe.Click(2); }, true},
      {"left button", [](ScriptedFrontend& fe) { fe.Click(1); }, false},
      {"others ignored, then y",
       [](ScriptedFrontend& fe) {
         fe.Type("x1").Key(13).Key(27).Extended(ScanF1).MoveMouse(0, 40).Key('y');
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ProgramRun r;
    r.Drive().Fkey(8);
    c.Answer(r.F.Fe);
    r.Go();
    EXPECT_EQ(r.F.Fe.Beeps, 1);  // the question's own beep; ignored codes give none
    if (c.Leaves) {
      EXPECT_TRUE(r.Exited);
      EXPECT_EQ(r.Code, 0);
      EXPECT_EQ(r.F.P().App.CommandCode, Command::Exit);
      // The program leaves a clear colour text screen.
      EXPECT_EQ(r.F.M().Screen.Mode(), 3);
      EXPECT_EQ(r.F.Chars(1, 1, 80), std::string(80, ' '));
      EXPECT_TRUE(r.F.AttrsAre(1, 19, 80, 0x07));
    } else {
      EXPECT_FALSE(r.Exited);
      EXPECT_EQ(r.F.P().App.CommandCode, Command::ViewAnaglyph);
      // Back on the clean title screen with item 1 highlighted.
      EXPECT_EQ(MarkerRows(r.F), std::vector<int>{9});
      EXPECT_EQ(r.F.Ch(31, 19), 176);
      EXPECT_TRUE(r.F.Fe.Empty());  // a button was released before the menu came back
    }
  }
}

TEST(CommandLoop, ExitQuestionDropsKeysTypedBeforeIt) {
  ProgramRun r;
  r.Drive().Fkey(8);
  r.F.Fe.Key('y', ScriptedFrontend::When::Now);
  r.Go();
  EXPECT_FALSE(r.Exited);
  EXPECT_EQ(r.F.Chars(31, 19, 19), "   Exit selected   ");
  EXPECT_EQ(r.F.Chars(31, 20, 19), " are you sure Y/N  ");
  EXPECT_TRUE(r.F.AttrsAre(31, 19, 19, 0xF4));
  EXPECT_TRUE(r.F.AttrsAre(31, 20, 19, 0xF4));
}

TEST(CommandLoop, EscOnItemEightEndsAtOnceEscElsewhereReopensTheMenu) {
  {
    ProgramRun r;
    r.Drive();
    r.F.Fe.Extended(ScanEnd).Key(27);
    r.Go();
    EXPECT_TRUE(r.Exited);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.F.Fe.Beeps, 0);  // no exit question
  }
  {
    ProgramRun r;
    r.Drive();
    r.F.Fe.Extended(ScanEnd).Click(2);  // the right button leaves like Esc
    r.Go();
    EXPECT_TRUE(r.Exited);
  }
  {
    // The right button leaves the menu as Esc does; the menu reopens only
    // after it was released.
    ProgramRun r;
    r.Drive();
    r.F.Fe.Extended(ScanDown).Click(2).Key('5', ScriptedFrontend::When::Now);
    r.Go();
    EXPECT_FALSE(r.Exited);
    EXPECT_EQ(MarkerRows(r.F), std::vector<int>{9});
    EXPECT_FALSE(r.F.P().App.InvertDepth);  // the '5' typed at the release was dropped
    EXPECT_TRUE(r.F.Fe.Empty());
  }
  {
    ProgramRun r;
    r.Drive();
    r.F.Fe.Extended(ScanDown).Extended(ScanDown).Key(27);
    r.Go();
    EXPECT_FALSE(r.Exited);
    EXPECT_EQ(r.F.P().App.CommandCode, Command::ViewAnaglyph);
    EXPECT_EQ(MarkerRows(r.F), std::vector<int>{9});
    EXPECT_TRUE(r.F.P().App.GraphicsUnstarted);  // command 3 did not run
  }
}

TEST(CommandLoop, SettingsCommandsRebuildTheirTexts) {
  struct Case {
    std::vector<int> Fkeys;
    int Row;
    std::string Text;  // the item's text from column 26
    int MarkerRow;
  };
  const std::vector<Case> cases = {
      {{5}, 13, "F5   Inverted                  ", 9},
      {{5, 5}, 13, "F5   Normal                    ", 9},
      {{6}, 9, "F1   View RLE - Red/Blue       ", 9},
      {{6, 6}, 9, "F1   View RLE - Red/Green      ", 9},
      {{7}, 15, "F7   Adjust Density 130        ", 15},
      {{7, 7, 7}, 15, "F7   Adjust Density 140        ", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    ProgramRun r;
    r.Drive();
    for (int k : c.Fkeys) r.Fkey(k);
    r.Go();
    EXPECT_FALSE(r.Exited);
    EXPECT_EQ(r.F.Chars(26, c.Row, 30), c.Text.substr(0, 30));
    EXPECT_EQ(MarkerRows(r.F), std::vector<int>{c.MarkerRow});
  }
}

TEST(CommandLoop, EnterAfterTheDensityStepStepsAgain) {
  ProgramRun r;
  r.Drive().Fkey(7);
  r.F.Fe.Key(13).Key(13);
  r.Go();
  EXPECT_EQ(r.F.P().App.Density, 140);
  EXPECT_EQ(r.F.P().App.CommandCode, Command::StepDensity);
}

TEST(CommandLoop, DensityWrapsFrom255ToFiveAndItemSevenNarrows) {
  ProgramFixture f;
  f.StartInput();
  ShowTitleScreen(f.P());
  AppState& a = f.P().App;
  a.Density = 250;
  BuildMenuTexts(f.P());
  a.CommandCode = Command::StepDensity;
  f.Fe.Key(13).Key(13);
  RunMenuCommand(f.P());
  EXPECT_EQ(a.Density, 255);
  EXPECT_EQ(a.MainMenu.Items[7], "  Adjust Density 255 ");
  RunMenuCommand(f.P());
  EXPECT_EQ(a.Density, 5);
  EXPECT_EQ(a.MainMenu.Items[7], "  Adjust Density 5 ");
  EXPECT_EQ(a.CommandCode, Command::StepDensity);
  // The texts are rebuilt after Esc with item 7 highlighted as well.
  a.Density = 40;
  f.Fe.Key(27);
  RunMenuCommand(f.P());
  EXPECT_EQ(a.MenuCancelled, 1);
  EXPECT_EQ(a.MainMenu.Items[7], "  Adjust Density 40 ");
}

TEST(CommandLoop, AnItemChosenWithTheMouseRunsAfterTheButtonIsReleased) {
  ProgramRun r;
  r.Drive();
  for (int i = 0; i < 4; ++i) r.F.Fe.MoveMouse(0, 24);  // MouseDown four times: item 5
  r.F.Fe.Click(1);
  r.Go();
  EXPECT_TRUE(r.F.P().App.InvertDepth);
  EXPECT_TRUE(r.F.Fe.Empty());
  EXPECT_EQ(r.F.M().Pointer.Buttons(), 0);
}

TEST(CommandLoop, StartUpAsksForADriveUntilOneResponds) {
  ProgramRun r;
  r.Drive('a').Drive('c');  // A: is not mapped here
  r.Go();
  EXPECT_TRUE(r.F.P().App.DriveReady);
  EXPECT_EQ(MarkerRows(r.F), std::vector<int>{9});
}

TEST(CommandLoop, ChangeDriveAsksAgain) {
  ProgramRun r;
  r.Drive().Fkey(4);
  r.Go();
  EXPECT_NE(r.F.Row(5).find("Select drive A, B, OR C"), std::string::npos);
  ProgramRun again;
  again.Drive().Fkey(4).Drive();
  again.Go();
  EXPECT_EQ(MarkerRows(again.F), std::vector<int>{9});
}

TEST(CommandLoop, FreeSpaceOfExactly334000IsEnough) {
  struct Case {
    int64_t Space;
    const char* WorkDir;
    bool Enough;
  };
  const std::vector<Case> cases = {
      {334000, "C:\\", true}, {333999, "C:\\", false}, {0, "C:\\", false},
      {50000000, "C:\\", true}, {50000000, "A:\\", false},  // A: not mapped: unreadable
  };
  for (const Case& c : cases) {
    ProgramFixture f;
    f.Fs->DiskSpace = c.Space;
    f.P().App.WorkDir = c.WorkDir;
    EXPECT_EQ(EnoughSpaceForPostScript(f.P()), c.Enough) << c.Space << " " << c.WorkDir;
  }
}

TEST(CommandLoop, PostScriptRefusedOnAFullDriveWritesNothing) {
  ProgramRun r;
  r.F.CopyFixture("W01SPHER.RLE", "W01SPHER.RLE");
  r.F.Fs->DiskSpace = 333999;
  r.Drive().Fkey(3);
  r.F.Fe.Key(13);  // choose the file in the picker
  r.Go();
  EXPECT_EQ(r.F.Chars(21, 19, 39), " Not enough space on destination drive ");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(r.F.DriveDir())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
  EXPECT_EQ(r.F.P().App.GraphMode, NoGraphics);
}

TEST(CommandLoop, WithoutVgaEachViewSaysSoAndTheProgramGoesOn) {
  ProgramRun r({.Vga = false});
  r.F.CopyFixture("W01SPHER.RLE", "W01SPHER.RLE");
  r.Drive();
  r.Fkey(2).F.Fe.Key(13).Key(' ');
  r.Fkey(1).F.Fe.Key(13);
  r.Go();
  EXPECT_FALSE(r.Exited);
  EXPECT_NE(r.F.Row(19).find("Graphics Hardware not supported"), std::string::npos);
  EXPECT_EQ(r.F.Fe.Beeps, 2);
  EXPECT_TRUE(r.F.P().App.GraphicsUnstarted);
  EXPECT_EQ(r.F.P().App.GraphMode, NoGraphics);
}

TEST(CommandLoop, AViewWithoutAFileDoesNothingMore) {
  ProgramRun r;
  r.Drive().Fkey(1);  // no .RLE file on the drive
  r.Go();
  EXPECT_NE(r.F.Row(19).find("No files available OR selected"), std::string::npos);
  EXPECT_FALSE(r.F.P().App.FileChosen);
  EXPECT_TRUE(r.F.P().App.GraphicsUnstarted);
}

TEST(CommandLoop, TheKitsFatalStopEndsTheRunWithItsLine) {
  ProgramFixture f;
  f.M().HeapFree = 100;  // no room for the copy of the title screen
  std::string line;
  try {
    RunProgram(f.P());
  } catch (const FatalStop& stop) {
    line = stop.Line;
  }
  EXPECT_EQ(line, "Fatal Error (WinTTT No. ?) -- Utterly confused");
  EXPECT_EQ(f.Chars(1, 25, static_cast<int>(line.size())), line);
}

}  // namespace
}  // namespace px

namespace px {
namespace {

TEST(CommandLoop, APictureInADirectoryNearThePathLimitIsReadAndPrinted) {
  // C:\ and 27 levels of 9 characters and one of 6: 252 characters with the
  // closing backslash, so the path and the file name together pass 255. The
  // program starts there.
  std::string rel;
  for (int i = 0; i < 27; ++i) rel += "DEEPNAME/";
  rel += "SHORT";
  ProgramRun r({.StartIn = rel});
  r.F.CopyFixture("W08PYRAM.RLE", rel + "/PYRAMID.RLE");
  r.Drive().Fkey(3);
  r.F.Fe.Key(13);  // the picker's only entry
  r.Go();
  EXPECT_EQ(r.F.Chars(32, 19, 16), " PostScipt Done ");
  const auto page = r.F.DriveDir() / rel / "PYRAMID.ps";
  ASSERT_TRUE(std::filesystem::exists(page));
  EXPECT_GT(std::filesystem::file_size(page), 333579u);
}

}  // namespace
}  // namespace px
