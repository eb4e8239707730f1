// The drive prompt and the choice of an .RLE file, on temporary drives.
#include <gtest/gtest.h>

#include <vector>

#include "app/drive_selection.h"
#include "support/program_fixture.h"

namespace px {
namespace {

struct DriveRig : test::ProgramFixture {
  explicit DriveRig(test::ProgramOptions o = {}) : ProgramFixture(o) {
    StartInput();
    P().Picker.InitPicker();
    P().Win.StoreScreen(1);  // the title screen, blank here
  }
  // Extended keys go in as their scan codes.
  void Code(uint8_t code) {
    if (code > 133) Fe.Extended(static_cast<uint8_t>(code - 128));
    else Fe.Key(code);
  }
  // A text centred on a row as PutTextCentred puts it.
  std::string Centred(int row, std::size_t len) { return Chars(40 - static_cast<int>(len) / 2, row, static_cast<int>(len)); }
};

TEST(DrivePrompt, TakesOnlyTheThreeDriveLettersInEitherCase) {
  DriveRig r({.DriveB = true});
  r.Fe.Type("D1").Extended(KeyUp - 128).Key(KeyEsc).Click(1).Click(2).Extended(KeyF1 - 128).Type("b");
  SelectDrive(r.P());
  EXPECT_TRUE(r.Fe.Empty());
  EXPECT_TRUE(r.P().App.DriveReady);
  EXPECT_EQ(r.P().App.WorkDir, "B:\\");
  EXPECT_EQ(r.Disk().CurrentDrive(), 2);
  EXPECT_EQ(r.P().Input.LastKey, 'B');
  EXPECT_EQ(r.P().App.FileMask, "*.RLE");
  EXPECT_EQ(r.P().App.MessageText, " B :  selected ");
  EXPECT_EQ(r.Centred(7, 15), " B :  selected ");
  EXPECT_EQ(r.Attr(33, 7), WinKit::ComposeAttribute(15, 1));
  EXPECT_EQ(r.Centred(5, 25), std::string(25, ' ')) << "the prompt is gone with the recall";
  EXPECT_EQ(r.Fe.Beeps, 0);
  const PickerSettings& s = r.P().Picker.Settings;
  EXPECT_EQ(std::vector<int>({s.PickerColumns, s.PickerRows, s.PickerAllowEsc}), std::vector<int>({4, 10, 1}));
}

TEST(DrivePrompt, ShowsThePromptWhileWaiting) {
  DriveRig r;
  EXPECT_TRUE(r.RunUntilExhausted([&] { SelectDrive(r.P()); }));
  EXPECT_EQ(r.Centred(5, 25), " Select drive A, B, OR C ");
  EXPECT_EQ(r.Centred(6, 25), "     for .RLE files      ");
  EXPECT_EQ(r.Attr(28, 6), WinKit::ComposeAttribute(15, 1));
}

TEST(DrivePrompt, AnUnmappedDriveBeepsPausesAndAsksAgainThenAMappedOneAnswersAtOnce) {
  DriveRig r;
  r.Disk().ChangeDir("C:\\");
  r.Fe.Type("a");
  SelectDrive(r.P());
  EXPECT_FALSE(r.P().App.DriveReady);
  EXPECT_EQ(r.P().App.WorkDir, "A:\\");
  EXPECT_EQ(r.Fe.Beeps, 1);
  // Each beep is 20 + 5 ms of tones; the rest is the 1.5-second pause.
  constexpr uint64_t BeepMs = 25;
  EXPECT_EQ(r.Fe.PausedMs, 1500u + BeepMs);
  EXPECT_EQ(r.Centred(7, 26), " No response from Drive A ");
  EXPECT_EQ(r.Centred(8, 13), " Please Redo ");
  EXPECT_EQ(r.Disk().CurrentDrive(), 3) << "still on the drive that was current";

  // Command 4: the prompt again until a drive answers; A fails once more,
  // then C is taken at its first try.
  r.Fe.Type("a").Type("c");
  ChangeDrive(r.P());
  EXPECT_TRUE(r.P().App.DriveReady);
  EXPECT_EQ(r.P().App.WorkDir, "C:\\");
  EXPECT_EQ(r.Fe.Beeps, 2);
  EXPECT_EQ(r.Fe.PausedMs, 3000u + 2 * BeepMs);
  EXPECT_EQ(r.Centred(7, 15), " C :  selected ");
  EXPECT_EQ(r.Centred(8, 13), std::string(13, ' '));
}

TEST(ChooseRleFile, RootStaysAndTheChoiceIsKept) {
  DriveRig r;
  r.WriteFile("FACE.RLE", "x");
  r.WriteFile("PICS/TREE.RLE", "x");
  struct Case {
    const char* WorkDir;
    const char* WantDir;
    const char* WantName;
  };
  for (Case c : {Case{"C:\\", "C:\\", "FACE.RLE"}, Case{"C:\\PICS", "C:\\PICS\\", "TREE.RLE"}}) {
    r.P().App.WorkDir = c.WorkDir;
    r.P().App.FileMask = "*.RLE";
    ASSERT_EQ(r.Disk().ChangeDir(c.WorkDir), DosOk);
    r.Fe.Key(KeyEnter);
    ChooseRleFile(r.P());
    EXPECT_TRUE(r.P().App.FileChosen) << c.WorkDir;
    EXPECT_EQ(r.P().App.RleFileName, c.WantName);
    EXPECT_EQ(r.P().App.WorkDir, c.WantDir);
  }
}

TEST(ChooseRleFile, RefusesWithTheMessage) {
  const std::string message = " No files available OR selected ";
  {
    // No ordinary file matches *.RLE (a directory of that name does not
    // count): the message at once, no picker.
    DriveRig r;
    r.WriteFile("NOTES.TXT", "x");
    r.WriteFile("SUB.RLE/IN.RLE", "x");
    r.P().App.WorkDir = "C:\\";
    r.P().App.FileMask = "*.RLE";
    r.Fe.Key('x');
    ChooseRleFile(r.P());
    EXPECT_FALSE(r.P().App.FileChosen);
    EXPECT_EQ(r.P().App.RleFileName, "");
    EXPECT_EQ(r.Centred(19, message.size()), message);
    EXPECT_NE(r.Ch(15, 5), 0xDA) << "the picker was not drawn";
    EXPECT_TRUE(r.Fe.Empty());
  }
  for (uint8_t leave : {KeyEsc, MouseRightButton}) {
    DriveRig r;
    r.WriteFile("FACE.RLE", "x");
    r.P().App.WorkDir = "C:\\";
    r.P().App.FileMask = "*.RLE";
    if (leave == MouseRightButton) r.Fe.Click(2);
    else r.Fe.Key(leave);
    r.Fe.Key('x');
    ChooseRleFile(r.P());
    EXPECT_FALSE(r.P().App.FileChosen);
    EXPECT_EQ(r.P().App.RleFileName, "\x1b");
    EXPECT_EQ(r.Centred(19, message.size()), message);
    EXPECT_EQ(r.Ch(15, 5), 0xDA) << "the picker box stays under the message";
    EXPECT_TRUE(r.Fe.Empty());
  }
}

TEST(ChooseRleFile, OnlyNamesEndingInRleAfterEnteringADirectory) {
  // The root lists FACE.RLE and the directory SUB.RLE (its name matches);
  // inside, every entry is listed and the bar starts on entry 2.
  struct Case {
    const char* Name;
    bool Accepted;
  };
  for (Case c : {Case{"FACERLE", true}, Case{"RLE", true}, Case{"RL", false}, Case{"E", false},
                 Case{"FACE.RLX", false}, Case{"NOTES.TXT", false}}) {
    DriveRig r;
    r.WriteFile("FACE.RLE", "x");
    r.WriteFile(std::string("SUB.RLE/") + c.Name, "x");
    r.P().App.WorkDir = "C:\\";
    r.P().App.FileMask = "*.RLE";
    r.Code(KeyRight);
    r.Code(KeyEnter);
    r.Code(KeyEnter);
    if (!c.Accepted) r.Fe.Key('x');
    ChooseRleFile(r.P());
    EXPECT_EQ(r.P().App.RleFileName, c.Name);
    EXPECT_EQ(r.P().App.FileChosen, c.Accepted) << c.Name;
    EXPECT_EQ(r.P().App.WorkDir, "C:\\SUB.RLE\\");
    EXPECT_TRUE(r.Fe.Empty()) << c.Name;
  }
}

}  // namespace
}  // namespace px
