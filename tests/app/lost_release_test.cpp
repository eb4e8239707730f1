// A mouse button pressed and never released (a terminal loses the release
// when the pointer leaves its window): a key pressed while the program waits
// for the release stands for it, at the drive prompt, the menu and the
// picker alike, and input goes on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/program_fixture.h"

namespace px {
namespace {

using test::ProgramFixture;
using test::ProgramRun;

TEST(LostRelease, AKeyStandsForTheReleaseThatNeverCame) {
  struct Case {
    const char* Where;
    std::function<void(ProgramRun&)> Script;
    std::function<bool(ProgramFixture&)> WentOn;
  };
  const Case cases[] = {
      {"drive prompt", [](ProgramRun& r) { r.F.Fe.Buttons(1).Key('x').Key('c'); },
       [](ProgramFixture& f) { return f.P().App.DriveReady && f.Screen().find("Exit to Dos") != std::string::npos; }},
      // The right button leaves the menu like Esc; it opens again for F8.
      {"menu", [](ProgramRun& r) { r.Drive().F.Fe.Buttons(2).Key('x'); r.Fkey(8); },
       [](ProgramFixture& f) { return f.Row(20).find("are you sure Y/N") != std::string::npos; }},
      // The left button chooses the picture; the view runs to its prompt.
      {"picker", [](ProgramRun& r) { r.Drive().Fkey(2).F.Fe.Buttons(1).Key('x'); },
       [](ProgramFixture& f) { return f.P().App.FileChosen && f.M().Gfx.Active(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Where);
    ProgramRun r;
    ProgramFixture& f = r.F;
    f.CopyFixture("W01SPHER.RLE", "W01SPHER.RLE");
    c.Script(r);
    EXPECT_TRUE(r.Go());
    EXPECT_TRUE(c.WentOn(f));
    EXPECT_EQ(f.M().Pointer.Buttons(), 0) << "the button counts as up";
    EXPECT_FALSE(f.P().Input.KeyWaiting()) << "the key was used up as the release";
  }
}

}  // namespace
}  // namespace px
