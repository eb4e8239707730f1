// The program on the headless front-end, as rlekit runs it: no input ever
// comes, so each prompt shows its message and the command goes on, and a
// command ends where a user would first be asked for a key.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/picture_commands.h"
#include "platform/dos.h"
#include "platform/frontend/headless/headless_frontend.h"
#include "program/program.h"
#include "shell/prompts.h"
#include "shell/viewer_frame.h"
#include "support/scripted_frontend.h"
#include "support/temp_dir.h"

namespace px {
namespace {

// A program over a front-end of the test's choice, drive C on a fresh folder.
template <typename Fe>
struct Rig {
  Rig() {
    DosConfig c;
    c.DriveC = Folder.Path().string();
    c.StartDir = c.DriveC;
    Disk = std::make_unique<Dos>(c);
    M = std::make_unique<Machine>(Front, *Disk);
    P = std::make_unique<Program>(*M);
  }
  test::TempDir Folder;
  Fe Front;
  std::unique_ptr<Dos> Disk;
  std::unique_ptr<Machine> M;
  std::unique_ptr<Program> P;
};

// Keeps the graphics screen as the user saw it while the program first
// waited for a key.
struct WatchingFrontend : ScriptedFrontend {
  void WaitForInput(Machine& m) override {
    if (!SeenWaiting) SeenWaiting = m.Gfx.Pixels();
    ScriptedFrontend::WaitForInput(m);
  }
  std::optional<Graphics::Framebuffer> SeenWaiting;
};

bool HasText(const TextScreen& s, int row, const std::string& text) {
  return s.RowText(row).find(text) != std::string::npos;
}

TEST(HeadlessRun, TextPromptStaysShownAndReturns) {
  Rig<HeadlessFrontend> r;
  PressAnyKeyText(*r.P, "Checksum error - ");
  EXPECT_TRUE(HasText(r.M->Screen, 19, "Checksum error - "));
  EXPECT_TRUE(HasText(r.M->Screen, 20, " Press any key to continue "));
  EXPECT_EQ(r.M->ToneCount, 2u) << "the prompt's beep";
  EXPECT_EQ(r.P->Input.LastKey, 0);
}

TEST(HeadlessRun, GraphicsPromptLeavesTheScreenTheUserSeesAtThePrompt) {
  // The same picture and prompt on both front-ends; a user answers the
  // scripted one, which then clears its screen.
  auto draw = [](Program& p) {
    StartGraphics(p);
    p.M.Gfx.SetFillStyle(SolidFill, 12);
    p.M.Gfx.Bar(10, 10, 200, 100);
    PressAnyKeyGraphic(p, "File format error - ");
  };
  Rig<WatchingFrontend> seen;
  seen.Front.Key('x');
  draw(*seen.P);
  ASSERT_TRUE(seen.Front.SeenWaiting);

  Rig<HeadlessFrontend> headless;
  draw(*headless.P);
  EXPECT_TRUE(headless.M->Gfx.Pixels() == *seen.Front.SeenWaiting);
  EXPECT_TRUE(headless.M->Gfx.Active());
}

// Command 3 ends at its first prompt: the report of the file on the text
// screen, and the PostScript file only for a valid picture.
TEST(HeadlessRun, PostScriptCommandEndsAtItsReport) {
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Report;
    bool Written;
  };
  const std::string fixture = test::ReadHostFile(std::filesystem::path(PX_FIXTURES) / "W05LETTR.RLE");
  ASSERT_FALSE(fixture.empty());
  const Case cases[] = {
      {"valid", fixture, " PostScipt Done ", true},
      {"checksum", "Title\r\n!!?", "Checksum error - ", false},
      {"format", "Title\r\n!!>", " File format error - no PostScript file written ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Rig<HeadlessFrontend> r;
    r.Folder.Write("PIC.RLE", c.Bytes);
    r.P->App.WorkDir = "C:\\";
    r.P->App.RleFileName = "PIC.RLE";
    r.P->App.FileChosen = true;
    r.P->App.CommandCode = Command::WritePostScript;
    MakePostScriptFile(*r.P);
    EXPECT_TRUE(HasText(r.M->Screen, 19, c.Report)) << r.M->Screen.RowText(19);
    EXPECT_EQ(std::filesystem::exists(r.Folder.Path() / "PIC.ps"), c.Written);
  }
}

}  // namespace
}  // namespace px
