// `rlekit stereogram` onto PDF and PostScript pages: the sheet, the picture
// on it the same dots as the command's own PGM, the marks and the caption,
// and the refusals that leave nothing on disk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "stereo/pages/page_layout.h"
#include "stereo_pages/page_tools.h"
#include "tools/rlekit_test_util.h"

namespace px::rlekit::test {
namespace {

using stereo::pages::test::Pnm;
using stereo::pages::test::ReadPnm;
using stereo::pages::test::RenderWithGhostscript;
using stereo::pages::test::RunTool;

// An 8-bit PGM of a half sphere, white near.
void WriteSpherePgm(const std::string& path, int w, int h) {
  std::ofstream f(path, std::ios::binary);
  f << "P5\n" << w << " " << h << "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x - w / 2.0) / (0.4 * h), dy = (y - h / 2.0) / (0.4 * h);
      const double q = 1 - dx * dx - dy * dy;
      f.put(static_cast<char>(q > 0 ? std::lround(255 * std::sqrt(q)) : 0));
    }
}

// Whether the page rendering holds the picture, dot for dot, with its
// top-left corner at (x0, y0) or one dot off.
bool HoldsPicture(const Pnm& page, const Pnm& picture, int x0, int y0) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      bool same = x0 + dx >= 0 && y0 + dy >= 0 && x0 + dx + picture.Width <= page.Width &&
                  y0 + dy + picture.Height <= page.Height;
      for (int y = 0; same && y < picture.Height; ++y)
        for (int x = 0; same && x < picture.Width; ++x)
          same = page.At(x0 + dx + x, y0 + dy + y) == picture.At(x, y);
      if (same) return true;
    }
  return false;
}

TEST(RlekitStereogramPages, PaperPageHoldsThePictureOfTheSameCommandFillingTheSheet) {
  TempFolder dir;
  WriteSpherePgm(dir / "sphere.pgm", 120, 160);
  // A5 at 100 DPI, caption and marks: the room inside the half-inch margin is
  // 5.827 - 1 in across, 8.268 - 1 in less 38 pt (0.528 in) down: 482.7 x
  // 673.99, so 482 x 673 dots.
  const std::vector<std::string> common = {"--dpi", "100", "--seed", "9", "--title", "Sphere (A5)", "--guides"};
  const CliResult pgm = Rlekit({"stereogram", dir / "sphere.pgm", "-o", dir / "same.pgm", "--size", "482x673",
                                "--dpi", "100", "--seed", "9", "--quiet"});
  ASSERT_EQ(pgm.Status, 0) << pgm.Err;
  const Pnm picture = ReadPnm(dir / "same.pgm");

  stereo::pages::PageLayout layout;
  layout.Paper = stereo::pages::PaperSize{148 / 25.4 * 72, 210 / 25.4 * 72};
  layout.Title = "Sphere (A5)";
  layout.GuideSeparationPx = 125;  // the far plane's separation at 100 DPI
  stereo::pages::PagePlan plan;
  std::string error;
  ASSERT_TRUE(stereo::pages::PlanPage(482, 673, 100, layout, plan, error)) << error;

  for (const char* name : {"page.pdf", "page.ps"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> args = {"stereogram", dir / "sphere.pgm", "-o", dir / name, "--paper", "a5"};
    args.insert(args.end(), common.begin(), common.end());
    const CliResult r = Rlekit(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, dir / name + ": 482 x 673 dots at 100 DPI (4.82 x 6.73 in) on a 5.83 x 8.27 in page, 26 depth "
                                  "planes, seed 9\n");
    RenderWithGhostscript(dir / name, 100, dir / "page.ppm");
    const Pnm page = ReadPnm(dir / "page.ppm");
    EXPECT_NEAR(page.Width, 583, 1);
    EXPECT_NEAR(page.Height, 827, 1);
    EXPECT_TRUE(HoldsPicture(page, picture, static_cast<int>(std::lround(plan.PictureLeftPt * 100 / 72)),
                             static_cast<int>(std::lround(plan.PictureTopPt * 100 / 72))));
  }
  const std::string info = RunTool("pdfinfo '" + (dir / "page.pdf") + "'");
  EXPECT_NE(info.find("Title:           Sphere (A5)"), std::string::npos) << info;
  EXPECT_NE(info.find("(A5)\n"), std::string::npos) << info;  // poppler names the sheet
  EXPECT_NE(RunTool("pdftotext '" + (dir / "page.pdf") + "' -").find("Sphere (A5)"), std::string::npos);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"page.pdf", "page.ppm", "page.ps", "same.pgm", "sphere.pgm"}));
}

// Without a sheet the page is the picture plus its margin.
TEST(RlekitStereogramPages, SizedPictureGetsAPageOfItsOwnSize) {
  TempFolder dir;
  WriteSpherePgm(dir / "sphere.pgm", 60, 40);
  const CliResult r = Rlekit({"stereogram", dir / "sphere.pgm", "-o", dir / "card.pdf", "--size", "6x4in", "--dpi",
                              "150", "--seed", "1"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("900 x 600 dots at 150 DPI (6.00 x 4.00 in) on a 7.00 x 5.00 in page"), std::string::npos)
      << r.Out;
  const std::string list = RunTool("pdfimages -list '" + (dir / "card.pdf") + "'");
  EXPECT_NE(list.find("   900   600  gray    1   1  image  no"), std::string::npos) << list;
}

TEST(RlekitStereogramPages, RefusesLossyOutputAndPageOptionsOnImages) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;  // after the input
    const char* Message;
  };
  const Case cases[] = {
      {"jpg", {"-o", "OUT/x.jpg"}, "lossy compression"},
      {"JPEG", {"-o", "OUT/x.JPEG"}, "lossy compression"},
      {"title on a png", {"-o", "OUT/x.png", "--title", "T"}, "--title is the caption of a page"},
      {"page in a missing folder", {"-o", "OUT/nowhere/x.pdf", "--size", "200x100", "--dpi", "72"}, "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder dir;
    WriteSpherePgm(dir / "in.pgm", 60, 40);
    std::vector<std::string> args = {"stereogram", dir / "in.pgm"};
    for (std::string a : c.Args) {
      if (a.rfind("OUT/", 0) == 0) a = dir / a.substr(4);
      args.push_back(a);
    }
    const CliResult r = Rlekit(args);
    EXPECT_EQ(r.Status, 2) << r.Err;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"in.pgm"});
  }
}

}  // namespace
}  // namespace px::rlekit::test
