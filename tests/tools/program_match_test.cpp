// rlekit's ps and png against the whole program driven by keys: the
// PostScript file of command 3 and the screen at the end of a view, each
// for the first picture of a run.
#include <gtest/gtest.h>

#include <memory>

#include "rlekit/image_io.h"
#include "rlekit_test_util.h"
#include "support/png_indices.h"
#include "support/program_fixture.h"

namespace px::rlekit::test {
namespace {

using px::test::ReadPngIndices;

constexpr uint8_t ScanF1 = 59;  // F1 + n - 1 chooses menu item n
constexpr uint8_t ScanF2 = 60;
constexpr uint8_t ScanF3 = 61;
constexpr uint8_t ScanF5 = 63;
constexpr uint8_t ScanF6 = 64;
constexpr uint8_t ScanF7 = 65;
constexpr uint8_t ScanF8 = 66;

using px::test::ProgramRun;

std::vector<std::string> LinesButTheComment(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(lines.size() == 2 ? "%" : text.substr(start, end - start));
  return lines;
}

TEST(ProgramMatch, PsIsWhatCommandThreeWrites) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Scans;  // menu commands before command 3
    std::vector<std::string> Options;
  };
  const Case cases[] = {{"W05LETTR", {}, {}},
                        {"W08PYRAM", {}, {}},
                        {"W08PYRAM", {ScanF5, ScanF7}, {"--invert", "--density", "130"}}};
  for (const Case& c : cases) {
    const std::string name = c.Name;
    SCOPED_TRACE(testing::Message() << name << " " << c.Options.size());
    ProgramRun run;
    run.F.CopyFixture(name + ".RLE", name + ".RLE");
    // Drive C, the settings, command 3, the only file, the "done" prompt,
    // then exit.
    run.F.Fe.Key('c');
    for (uint8_t scan : c.Scans) run.F.Fe.Extended(scan);
    run.F.Fe.Extended(ScanF3).Key(13).Key(13).Extended(ScanF8).Key('y');
    EXPECT_FALSE(run.Go());
    const std::string program = run.F.ReadFile(name + ".ps");
    ASSERT_FALSE(program.empty());

    TempFolder out;
    std::vector<std::string> args = {"ps", Fixture(name + ".RLE"), "-o", out / "tool.ps"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const CliResult r = Rlekit(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(LinesButTheComment(ReadText(out / "tool.ps")), LinesButTheComment(program));
  }
}

TEST(ProgramMatch, PngIsTheScreenAtTheEndOfTheView) {
  struct Case {
    const char* View;
    std::vector<uint8_t> Scans;  // menu commands before the view
    std::vector<std::string> Options;
  };
  // Commands 5 (inverted depth) and 7 (density 125 to 130) are the options.
  const Case cases[] = {{"whiteblack", {ScanF2}, {}},
                        {"redgreen", {ScanF1}, {}},
                        {"redblue", {ScanF6, ScanF1}, {}},
                        {"whiteblack", {ScanF5, ScanF7, ScanF2}, {"--invert", "--density", "130"}},
                        {"redgreen", {ScanF7, ScanF7, ScanF1}, {"--density", "135"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.View << " " << c.Options.size());
    ProgramRun run;
    const std::string picture = run.F.CopyFixture("W01SPHER.RLE", "W01SPHER.RLE").string();
    run.F.Fe.Key('c');
    for (uint8_t scan : c.Scans) run.F.Fe.Extended(scan);
    run.F.Fe.Key(13);  // the picker's bar is on the only file
    // The view ends in the footer prompt, which waits for a key.
    ASSERT_TRUE(run.Go());
    const auto& screen = run.F.M().Gfx.Pixels();

    TempFolder out;
    std::vector<std::string> args = {"png", picture, "--view", c.View, "-o", out / "v.png"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const CliResult r = Rlekit(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    int w = 0, h = 0;
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(ReadPngIndices(out / "v.png", w, h, png, error)) << error;
    ASSERT_EQ(w * h, static_cast<int>(screen.size()));
    EXPECT_TRUE(std::equal(png.begin(), png.end(), screen.begin()));
    // The title line and the footer are drawn: white pixels near the top
    // and in the footer text row.
    EXPECT_GT(std::count(png.begin(), png.begin() + 640 * 11, 15), 100);
    EXPECT_GT(std::count(png.begin() + 640 * 469, png.begin() + 640 * 477, 15), 100);
  }
}

}  // namespace
}  // namespace px::rlekit::test
