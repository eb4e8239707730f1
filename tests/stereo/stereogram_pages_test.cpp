// `rlekit stereogram` onto PDF and PostScript pages: the sheet, the picture
// on it the same dots as the command's own PGM, the marks and the caption,
// and the refusals that leave nothing on disk.
#include <gtest/gtest.h>

#include <algorithm>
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
  // 5.827 - 1 in across, 8.268 - 1 in less 18 pt of marks and 14.1 pt of
  // caption (its 7.05 pt, A5's share of A4's 10, twice) down: 482.7 x 682.2,
  // so 482 x 682 dots.
  const std::vector<std::string> common = {"--dpi", "100", "--seed", "9", "--title", "Sphere (A5)", "--guides"};
  const CliResult pgm = Rlekit({"stereogram", dir / "sphere.pgm", "-o", dir / "same.pgm", "--size", "482x682",
                                "--dpi", "100", "--seed", "9", "--quiet"});
  ASSERT_EQ(pgm.Status, 0) << pgm.Err;
  const Pnm picture = ReadPnm(dir / "same.pgm");

  stereo::pages::PageLayout layout;
  layout.Paper = stereo::pages::PaperSize{148 / 25.4 * 72, 210 / 25.4 * 72};
  layout.Title = "Sphere (A5)";
  layout.GuideSeparationPx = 125;  // the far plane's separation at 100 DPI
  stereo::pages::PagePlan plan;
  std::string error;
  ASSERT_TRUE(stereo::pages::PlanPage(482, 682, 100, layout, plan, error)) << error;

  for (const char* name : {"page.pdf", "page.ps"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> args = {"stereogram", dir / "sphere.pgm", "-o", dir / name, "--paper", "a5"};
    args.insert(args.end(), common.begin(), common.end());
    const CliResult r = Rlekit(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, dir / name + ": 482 x 682 dots (4.82 x 6.82 in) on a 5.83 x 8.27 in page for print at 100 DPI, "
                                  "eyes meet 31.8 mm apart, 26 depth planes, seed 9\n");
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
  EXPECT_NE(r.Out.find("900 x 600 dots (6.00 x 4.00 in) on a 7.00 x 5.00 in page for print at 150 DPI"), std::string::npos)
      << r.Out;
  const std::string list = RunTool("pdfimages -list '" + (dir / "card.pdf") + "'");
  EXPECT_NE(list.find("   900   600  gray    1   1  image  no"), std::string::npos) << list;
}

// The page's picture, rendered by Ghostscript from either page, is the
// command's own PPM of the same seed for every pattern; the PDF's one image
// is stored at the picture's resolution and depth, and passes qpdf's check.
TEST(RlekitStereogramPages, EveryPatternOnBothPagesIsTheSamePicture) {
  struct Case {
    const char* Dots;
    const char* Colour;  // of the PDF's image
    int Bits;
  };
  // Few grey levels and few colours are palette images, at 4 bits a dot.
  const Case cases[] = {{"bw", "gray", 1}, {"grey:8", "index", 4}, {"colours:6", "index", 4}};
  TempFolder dir;
  WriteSpherePgm(dir / "sphere.pgm", 90, 60);
  const std::vector<std::string> common = {"--size", "301x157", "--dpi", "100", "--seed", "4", "--quiet"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Dots);
    auto run = [&](const std::string& name, std::vector<std::string> extra) {
      std::vector<std::string> args = {"stereogram", dir / "sphere.pgm", "-o", dir / name, "--dots", c.Dots};
      args.insert(args.end(), common.begin(), common.end());
      args.insert(args.end(), extra.begin(), extra.end());
      const CliResult r = Rlekit(args);
      EXPECT_EQ(r.Status, 0) << r.Err;
    };
    run("same.ppm", {});
    const Pnm picture = ReadPnm(dir / "same.ppm");
    stereo::pages::PageLayout layout;
    layout.Title = "Sphere";
    layout.GuideSeparationPx = 125;
    stereo::pages::PagePlan plan;
    std::string error;
    ASSERT_TRUE(stereo::pages::PlanPage(301, 157, 100, layout, plan, error)) << error;
    for (const char* name : {"page.pdf", "page.ps"}) {
      SCOPED_TRACE(name);
      run(name, {"--title", "Sphere", "--guides"});
      RenderWithGhostscript(dir / name, 100, dir / "page.ppm");
      EXPECT_TRUE(HoldsPicture(ReadPnm(dir / "page.ppm"), picture,
                               static_cast<int>(std::lround(plan.PictureLeftPt * 100 / 72)),
                               static_cast<int>(std::lround(plan.PictureTopPt * 100 / 72))));
    }
    const std::string check = RunTool("qpdf --check '" + (dir / "page.pdf") + "'");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    char expected[96];
    std::snprintf(expected, sizeof expected, "   301   157  %-5s   %d %3d  image  no", c.Colour,
                  std::string(c.Colour) == "rgb" ? 3 : 1, c.Bits);
    const std::string list = RunTool("pdfimages -list '" + (dir / "page.pdf") + "'");
    EXPECT_NE(list.find(expected), std::string::npos) << expected << "\n" << list;
    EXPECT_NE(list.find("   100   100 "), std::string::npos) << list;  // x-ppi and y-ppi
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3) << list;   // two heading lines, one image
  }
}

// A picture wider than 32767 dots, and a page wider than the 14,400 units a
// PDF reader takes a side (written in units of 2 points), both rendered
// back dot for dot.
TEST(RlekitStereogramPages, VeryWidePicturesAndPages) {
  struct Case {
    const char* Size;
    double Dpi;
    double UserUnit;
  };
  const Case cases[] = {{"33000x2", 300, 1}, {"16000x3", 72, 2}};
  TempFolder dir;
  WriteSpherePgm(dir / "sphere.pgm", 60, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    const std::string dpi = std::to_string(static_cast<int>(c.Dpi));
    const CliResult pgm = Rlekit({"stereogram", dir / "sphere.pgm", "-o", dir / "same.pgm", "--size", c.Size,
                                  "--dpi", dpi, "--seed", "2", "--quiet"});
    ASSERT_EQ(pgm.Status, 0) << pgm.Err;
    const Pnm picture = ReadPnm(dir / "same.pgm");
    stereo::pages::PagePlan plan;
    std::string error;
    ASSERT_TRUE(stereo::pages::PlanPage(picture.Width, picture.Height, c.Dpi, stereo::pages::PageLayout{}, plan,
                                        error));
    for (const char* name : {"wide.pdf", "wide.ps"}) {
      SCOPED_TRACE(name);
      const CliResult r = Rlekit({"stereogram", dir / "sphere.pgm", "-o", dir / name, "--size", c.Size, "--dpi", dpi,
                                  "--seed", "2", "--quiet"});
      ASSERT_EQ(r.Status, 0) << r.Err;
      RenderWithGhostscript(dir / name, c.Dpi, dir / "wide.ppm");
      const Pnm page = ReadPnm(dir / "wide.ppm");
      EXPECT_NEAR(page.Width, plan.PageWidthPt * c.Dpi / 72, 1);
      EXPECT_TRUE(HoldsPicture(page, picture, static_cast<int>(std::lround(plan.PictureLeftPt * c.Dpi / 72)),
                               static_cast<int>(std::lround(plan.PictureTopPt * c.Dpi / 72))));
    }
    const std::string pdf = dir / "wide.pdf";
    EXPECT_NE(RunTool("qpdf --check '" + pdf + "'").find("No syntax or stream encoding errors found"),
              std::string::npos);
    EXPECT_NE(RunTool("pdfimages -list '" + pdf + "'").find(" " + std::string(c.Size).substr(0, 5) + " "),
              std::string::npos);
    // pdfinfo gives the MediaBox, in the page's units.
    double w = 0, h = 0;
    const std::string info = RunTool("pdfinfo '" + pdf + "'");
    const std::size_t at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf pts", &w, &h), 2) << info;
    EXPECT_NEAR(w * c.UserUnit, plan.PageWidthPt, 0.01);
    EXPECT_LE(w, 14400);
  }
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
