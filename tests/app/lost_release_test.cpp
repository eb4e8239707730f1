// A mouse button pressed and never released (a terminal loses the release
// when the pointer leaves its window): a key pressed while the program waits
// for the release stands for it, at the drive prompt, the menu and the
// picker alike, and input goes on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/main_program.h"
#include "app/program_fixture.h"

namespace px {
namespace {

using test::ProgramFixture;

constexpr uint8_t ScanF2 = 60;
constexpr uint8_t ScanF8 = 66;

TEST(LostRelease, AKeyStandsForTheReleaseThatNeverCame) {
  struct Case {
    const char* Where;
    std::function<void(ScriptedFrontend&)> Script;
    std::function<bool(ProgramFixture&)> WentOn;
  };
  const Case cases[] = {
      {"drive prompt", [](ScriptedFrontend& fe) { fe.Buttons(1).Key('x').Key('c'); },
       [](ProgramFixture& f) { return f.P().App.DriveReady && f.Screen().find("Exit to Dos") != std::string::npos; }},
      // The right button leaves the menu like Esc; it opens again for F8.
      {"menu", [](ScriptedFrontend& fe) { fe.Key('c').Buttons(2).Key('x').Extended(ScanF8); },
       [](ProgramFixture& f) { return f.Row(20).find("are you sure Y/N") != std::string::npos; }},
      // The left button chooses the picture; the view runs to its prompt.
      {"picker", [](ScriptedFrontend& fe) { fe.Key('c').Extended(ScanF2).Buttons(1).Key('x'); },
       [](ProgramFixture& f) { return f.P().App.FileChosen && f.M().Gfx.Active(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Where);
    ProgramFixture f;
    f.CopyFixture("W01SPHER.RLE", "W01SPHER.RLE");
    c.Script(f.Fe);
    EXPECT_TRUE(f.RunUntilExhausted([&] { RunProgram(f.P()); }));
    EXPECT_TRUE(c.WentOn(f));
    EXPECT_EQ(f.M().Pointer.Buttons(), 0) << "the button counts as up";
    EXPECT_FALSE(f.P().Keys.KeyWaiting()) << "the key was used up as the release";
  }
}

}  // namespace
}  // namespace px
