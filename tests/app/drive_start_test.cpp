// Choosing a drive at the drive prompt starts it again where it started, so
// Change Drive always leads out of a folder the picker left without
// pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/drive_selection.h"
#include "support/program_fixture.h"

namespace px {
namespace {

using test::ProgramFixture;
using test::ProgramRun;

TEST(DriveStart, ADriveStartsAgainAtItsStartFolder) {
  struct Case {
    char Letter;
    const char* MovedTo;  // where the drive was left
    bool StartGone;       // the start folder was removed meanwhile
    const char* WorkDir;
  };
  const Case cases[] = {
      {'c', "C:\\START\\DEEPER", false, "C:\\START"},
      {'c', "C:\\OTHER", false, "C:\\START"},
      {'c', "C:\\OTHER", true, "C:\\"},
      {'a', "A:\\SUB", false, "A:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.MovedTo);
    ProgramFixture f({.DriveA = true, .StartIn = "START"});
    f.WriteFile("START/DEEPER/x", "");
    f.WriteFile("OTHER/x", "");
    f.WriteFile("SUB/x", "", 'A');
    f.StartInput();
    f.P().Win.StoreScreen(1);  // the title screen the prompt is drawn on
    ASSERT_EQ(f.Disk().ChangeDir(c.MovedTo), DosOk);
    if (c.StartGone) std::filesystem::remove_all(f.DriveDir() / "START");
    f.Fe.Key(static_cast<uint8_t>(c.Letter));
    SelectDrive(f.P());
    EXPECT_TRUE(f.P().App.DriveReady);
    EXPECT_EQ(f.P().App.WorkDir, c.WorkDir);
    EXPECT_EQ(f.Disk().CurrentDir(0), c.WorkDir);
  }
}

TEST(DriveStart, ChangeDriveLeadsOutOfAFolderWithoutPictures) {
  ProgramRun r('c');
  ProgramFixture& f = r.F;
  f.CopyFixture("W01SPHER.RLE", "W01SPHER.RLE");
  f.WriteFile("AEMPTY.RLE/NOTES.TXT", "a folder whose name matches, without pictures");
  r.Fkey(2).Key(13).Key(27).Key(' ');  // into AEMPTY.RLE, out with Esc, past " No files ... "
  r.Fkey(4).Drive('c').Fkey(2);
  EXPECT_TRUE(r.Go());
  EXPECT_EQ(f.P().App.WorkDir, "C:\\");
  EXPECT_NE(f.Screen().find("W01SPHER.RLE"), std::string::npos) << "the picker is open at the root";
  EXPECT_EQ(f.Screen().find("No files available"), std::string::npos);
}

}  // namespace
}  // namespace px
