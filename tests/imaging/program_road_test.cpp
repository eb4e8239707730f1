// Commands 1, 2 and 3 through the whole program: drive prompt, menu, picker,
// validation, decoding and the prompts, compared with the reference outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/main_program.h"
#include "support/program_fixture.h"
#include "palette_png.h"

namespace px::test {
namespace {

constexpr int AreaLeft = 1, AreaTop = 13, AreaWidth = 638, AreaHeight = 454;

uint8_t Pixel(const ProgramRun& r, int x, int y) {
  return r.F.M().Gfx.Pixels()[(AreaTop + y) * Graphics::Width + AreaLeft + x];
}
// Pixels of the picture area that differ from a reference picture.
int Differences(const ProgramRun& r, const std::string& png) {
  IndexedImage want;
  if (!ReadPalettePng(std::string(PX_FIXTURES) + "/" + png, want)) return -1;
  int wrong = 0;
  for (int y = 0; y < AreaHeight; ++y)
    for (int x = 0; x < AreaWidth; ++x) wrong += Pixel(r, x, y) != want.At(x, y);
  return wrong;
}
bool AreaBlank(const ProgramRun& r, int fromRow) {
  for (int y = fromRow; y < AreaHeight; ++y)
    for (int x = 0; x < AreaWidth; ++x)
      if (Pixel(r, x, y) != 0) return false;
  return true;
}

// Lines of a CR LF text without line 3 (the authors' comment).
std::string WithoutLine3(const std::string& text) {
  std::size_t a = 0;
  for (int n = 0; n < 2; ++n) a = text.find("\r\n", a) + 2;
  return text.substr(0, a) + text.substr(text.find("\r\n", a) + 2);
}

TEST(ProgramRoad, WhiteBlackViewShowsTheReferencePicture) {
  ProgramRun r('c');
  r.F.CopyFixture("W05LETTR.RLE", "W05LETTR.RLE");
  EXPECT_TRUE(r.Command(2).Go());
  EXPECT_TRUE(r.F.M().Gfx.Active());
  EXPECT_EQ(Differences(r, "W05LETTR.whiteblack.png"), 0);
  EXPECT_FALSE(r.F.P().Reader.Failed());
}

TEST(ProgramRoad, AnaglyphViewAfterCommandSixUsesRedBlue) {
  ProgramRun r('c');
  r.F.CopyFixture("W08PYRAM.RLE", "W08PYRAM.RLE");
  EXPECT_TRUE(r.Command(6).Command(1).Go());
  EXPECT_EQ(Differences(r, "W08PYRAM.redblue.png"), 0);
}

TEST(ProgramRoad, PostScriptFileMatchesTheReferenceAndSaysDone) {
  ProgramRun r('c');
  r.F.CopyFixture("W01SPHER.RLE", "W01SPHER.RLE");
  r.F.Fs->DiskSpace = 334000;  // exactly enough
  EXPECT_TRUE(r.Command(3).Go());
  ASSERT_TRUE(r.F.FileExists("W01SPHER.ps"));
  std::ifstream ref(std::string(PX_FIXTURES) + "/W01SPHER.ps", std::ios::binary);
  const std::string want((std::istreambuf_iterator<char>(ref)), {});
  EXPECT_EQ(WithoutLine3(r.F.ReadFile("W01SPHER.ps")), WithoutLine3(want));
  EXPECT_NE(r.F.Row(19).find("PostScipt Done"), std::string::npos);
  EXPECT_EQ(r.F.Chars(24, 12, 37), "  Creating File please wait ... 100% ");
  EXPECT_EQ(r.F.P().App.GraphMode, NoGraphics);
}

TEST(ProgramRoad, ABadChecksumIsReportedInEachCommand) {
  for (int command : {1, 2, 3}) {
    SCOPED_TRACE(command);
    ProgramRun r('c');
    r.F.CopyFixture("W08PYRAM.RLE", "BAD.RLE");
    std::string bytes = r.F.ReadFile("BAD.RLE");
    bytes[1] = static_cast<char>(bytes[1] + 1);  // a title byte
    r.F.WriteFile("BAD.RLE", bytes);
    EXPECT_TRUE(r.Command(command).Go());
    EXPECT_EQ(r.F.P().App.MessageText, "Checksum error - ");
    EXPECT_FALSE(r.F.P().App.FileValid);
    if (command == 3) {
      EXPECT_NE(r.F.Row(19).find("Checksum error - "), std::string::npos);
      EXPECT_FALSE(r.F.FileExists("BAD.ps"));
    } else {
      EXPECT_TRUE(r.F.M().Gfx.Active()) << "the footer prompt waits on the graphics screen";
      EXPECT_TRUE(AreaBlank(r, 0));
    }
  }
}

TEST(ProgramRoad, AFileOutsideTheFormatIsReportedInTheFooter) {
  ProgramRun r('c');
  std::string bytes = "Broken\r\n\"\"\r\n";
  bytes += std::string(600, '\xE1');  // token bytes above 224
  // It passes the checksum: "Broken" and the repeat bytes add up to 413,
  // the 600 bytes to 600 x 192; the sum is 29 mod 64, so ">" (value 29)
  // ends it.
  r.F.WriteFile("BROKEN.RLE", bytes + ">");
  EXPECT_TRUE(r.Command(2).Go());
  EXPECT_TRUE(r.F.P().App.FileValid);
  EXPECT_TRUE(r.F.P().Reader.Failed());
  EXPECT_EQ(r.F.P().App.MessageText, "File format error - ");
  EXPECT_TRUE(r.F.M().Gfx.Active());
}

TEST(ProgramRoad, EscDuringAViewKeepsWhatWasDrawnAndTheProgramGoesOn) {
  for (bool thenExit : {false, true}) {
    SCOPED_TRACE(thenExit ? "then exit" : "at the prompt");
    ProgramRun r('c');
    r.F.CopyFixture("W01SPHER.RLE", "W01SPHER.RLE");
    r.Command(2);
    r.F.Fe.Key(27, ScriptedFrontend::When::AfterPolls, 5000);
    if (thenExit) r.Key(' ').Command(8).Key('y');
    const bool waiting = r.Go();
    EXPECT_EQ(waiting, !thenExit);
    if (thenExit) {
      EXPECT_EQ(r.Code, 0);
      continue;
    }
    const ReaderState& reader = r.F.P().Reader;
    EXPECT_TRUE(reader.StopRequested);
    ASSERT_GT(reader.LineCounter, 28);
    ASSERT_LT(reader.LineCounter, 512);
    // The rows drawn are those of the whole picture; below them nothing.
    const int drawn = reader.LineCounter - 28;
    IndexedImage want;
    ASSERT_TRUE(ReadPalettePng(std::string(PX_FIXTURES) + "/W01SPHER.whiteblack.png", want));
    for (int y = 0; y < drawn; ++y)
      for (int x = 0; x < AreaWidth; ++x) ASSERT_EQ(Pixel(r, x, y), want.At(x, y)) << x << ", " << y;
    EXPECT_TRUE(AreaBlank(r, drawn));
  }
}

// Between two views, a PostScript command keeps the text screen; the second
// view enters graphics as the first did: the same title line, frame and
// footer around the picture when its first line arrives.
TEST(ProgramRoad, ViewThenPostScriptThenViewAgain) {
  ProgramRun r('c');
  r.F.CopyFixture("W05LETTR.RLE", "W05LETTR.RLE");
  std::vector<Graphics::Framebuffer> atFirstLine;
  std::vector<int16_t> modes;
  r.F.P().Reader.OnHandOver = [&](const std::array<uint8_t, 1025>&) {
    if (r.F.P().Reader.LineCounter != 0) return;
    modes.push_back(r.F.P().App.GraphMode);
    if (r.F.P().App.GraphMode != NoGraphics) atFirstLine.push_back(r.F.M().Gfx.Pixels());
  };
  r.Command(2).Key(' ').Command(3).Key(' ').Command(2);
  EXPECT_TRUE(r.Go());
  // Graphics, text mode for the page, the same graphics mode again, and the
  // second view starts on the same frame as the first.
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_NE(modes[0], NoGraphics);
  EXPECT_EQ(modes[1], NoGraphics);
  EXPECT_EQ(modes[2], modes[0]);
  ASSERT_EQ(atFirstLine.size(), 2u);
  EXPECT_EQ(atFirstLine[0], atFirstLine[1]);
  EXPECT_FALSE(r.F.P().App.GraphicsUnstarted);
  EXPECT_TRUE(r.F.M().Gfx.Active());
  EXPECT_GT(r.F.ReadFile("W05LETTR.ps").size(), 333579u) << "a whole page";
}

}  // namespace
}  // namespace px::test
