// The PDF and PostScript pages read back with the tools a printer's user has:
// poppler for the PDF's page size and embedded image, Ghostscript rendering
// both pages at the picture's resolution, text extraction for the caption.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "stereo/pages/pdf_page.h"
#include "stereo/pages/postscript_page.h"
#include "stereo_pages/page_tools.h"

namespace px::stereo::pages {
namespace {
using namespace px::stereo::pages::test;

constexpr PaperSize A4{595.276, 841.89};

// Random dots, greys or colours: every pixel matters in a comparison.
Raster Dots(int width, int height, double dpi, PixelFormat format) {
  Raster r = MakeRaster(width, height, dpi, format);
  std::mt19937 rng(static_cast<unsigned>(width * 31 + static_cast<int>(format)));
  for (uint8_t& b : r.Pixels) b = static_cast<uint8_t>(rng());
  return r;
}

using Writer = bool (*)(const Raster&, const PageLayout&, std::vector<uint8_t>&, std::string&);
struct Format {
  const char* Name;
  Writer Write;
  const char* Extension;
};
const Format Writers[] = {{"pdf", WritePdfPage, "pdf"}, {"ps", WritePostScriptPage, "ps"}};

std::string MakePage(const Folder& dir, const Format& w, const Raster& r, const PageLayout& layout,
                     const std::string& name) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(w.Write(r, layout, bytes, error)) << error;
  const std::string path = dir / (name + "." + w.Extension);
  WriteBytes(path, bytes);
  return path;
}

// Where the picture's top-left pixel lands in a rendering at its resolution,
// found by matching the whole picture at the planned place or one pixel off
// (the page's own size need not be whole pixels); -1, -1 when nowhere.
std::pair<int, int> FindPicture(const Pnm& page, const Raster& r, int expectX, int expectY) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int x0 = expectX + dx, y0 = expectY + dy;
      if (x0 < 0 || y0 < 0 || x0 + r.Width > page.Width || y0 + r.Height > page.Height) continue;
      bool same = true;
      for (int y = 0; same && y < r.Height; ++y)
        for (int x = 0; same && x < r.Width; ++x) same = page.At(x0 + x, y0 + y) == r.Colour(x, y);
      if (same) return {x0, y0};
    }
  return {-1, -1};
}

TEST(PdfPage, EmbedsThePictureLosslesslyAtItsResolution) {
  struct Case {
    PixelFormat Format;
    int Width, Height;
    double Dpi;
    std::optional<PaperSize> Paper;
    const char* Colour;
    int Bits;
  };
  const Case cases[] = {
      {PixelFormat::Bilevel, 333, 211, 300, A4, "gray", 1},
      {PixelFormat::Grey8, 157, 101, 150, std::nullopt, "gray", 8},
      {PixelFormat::Rgb8, 120, 97, 72, A4, "rgb", 8},
  };
  Folder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Colour + std::to_string(c.Bits));
    const Raster r = Dots(c.Width, c.Height, c.Dpi, c.Format);
    PageLayout layout;
    layout.Paper = c.Paper;
    layout.Title = "Dots";
    const std::string pdf = MakePage(dir, Writers[0], r, layout, "page");
    PagePlan plan;
    std::string error;
    ASSERT_TRUE(PlanPage(r.Width, r.Height, r.Dpi, layout, plan, error));

    double w = 0, h = 0;
    const std::string info = RunTool("pdfinfo '" + pdf + "'");
    const std::size_t at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf pts", &w, &h), 2) << info;
    EXPECT_NEAR(w, plan.PageWidthPt, 0.01);
    EXPECT_NEAR(h, plan.PageHeightPt, 0.01);
    int pages = 0;
    const std::size_t pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << info;
    std::sscanf(info.c_str() + pagesAt, "Pages: %d", &pages);
    EXPECT_EQ(pages, 1);

    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
    std::istringstream list(RunTool("pdfimages -list '" + pdf + "'"));
    std::string line, rows;
    int images = 0;
    while (std::getline(list, line))
      if (line.find(" image ") != std::string::npos) {
        ++images;
        rows = line;
      }
    ASSERT_EQ(images, 1) << rows;
    std::istringstream row(rows);
    std::string page, num, type, colour, comp, enc, interp, object, id;
    int width = 0, height = 0, bpc = 0, xppi = 0, yppi = 0;
    row >> page >> num >> type >> width >> height >> colour >> comp >> bpc >> enc >> interp >> object >> id >> xppi >>
        yppi;
    EXPECT_EQ(width, c.Width);
    EXPECT_EQ(height, c.Height);
    EXPECT_EQ(colour, c.Colour);
    EXPECT_EQ(bpc, c.Bits);
    EXPECT_EQ(interp, "no");
    EXPECT_EQ(xppi, static_cast<int>(c.Dpi));
    EXPECT_EQ(yppi, static_cast<int>(c.Dpi));

    // The image taken out of the file is the picture, pixel for pixel.
    RunTool("pdfimages '" + pdf + "' '" + (dir / "out") + "'");
    // (PBM for 1 bit, PPM otherwise: the reader takes either.)
    const Pnm out = ReadPnm(dir / (c.Bits == 1 ? "out-000.pbm" : "out-000.ppm"));
    ASSERT_EQ(out.Width, r.Width);
    ASSERT_EQ(out.Height, r.Height);
    int differ = 0;
    for (int y = 0; y < r.Height; ++y)
      for (int x = 0; x < r.Width; ++x) differ += out.At(x, y) != r.Colour(x, y);
    EXPECT_EQ(differ, 0);
  }
}

TEST(PageWriters, GhostscriptRendersThePictureAtItsPlacePixelForPixel) {
  struct Case {
    PixelFormat Format;
    int Width, Height;  // widths that leave a partial last byte and odd data lengths
    double Dpi;
    std::optional<PaperSize> Paper;
  };
  const Case cases[] = {
      {PixelFormat::Bilevel, 203, 77, 150, A4},
      {PixelFormat::Bilevel, 64, 31, 100, std::nullopt},
      {PixelFormat::Grey8, 91, 60, 96, std::nullopt},
      {PixelFormat::Rgb8, 75, 52, 72, A4},
  };
  Folder dir;
  for (const Format& w : Writers)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.Name) + " " + std::to_string(c.Width) + " x " + std::to_string(c.Height));
      const Raster r = Dots(c.Width, c.Height, c.Dpi, c.Format);
      PageLayout layout;
      layout.Paper = c.Paper;
      layout.Title = "Title";
      layout.GuideSeparationPx = c.Width / 2;
      const std::string page = MakePage(dir, w, r, layout, "page");
      PagePlan plan;
      std::string error;
      ASSERT_TRUE(PlanPage(r.Width, r.Height, r.Dpi, layout, plan, error));
      RenderWithGhostscript(page, c.Dpi, dir / "page.ppm");
      const Pnm out = ReadPnm(dir / "page.ppm");
      EXPECT_NEAR(out.Width, plan.PageWidthPt * c.Dpi / 72, 1);
      EXPECT_NEAR(out.Height, plan.PageHeightPt * c.Dpi / 72, 1);
      const int x = static_cast<int>(std::lround(plan.PictureLeftPt * c.Dpi / 72));
      const int y = static_cast<int>(std::lround(plan.PictureTopPt * c.Dpi / 72));
      EXPECT_NE(FindPicture(out, r, x, y).first, -1) << "the picture is not at " << x << ", " << y;
    }
}

bool Dark(uint32_t c) { return (c >> 8 & 0xFF) < 128; }

TEST(PageWriters, MarksSitAboveThePictureOneSeparationApart) {
  Folder dir;
  const double dpi = 100;
  const Raster r = Dots(300, 120, dpi, PixelFormat::Bilevel);
  PageLayout layout;
  layout.Paper = A4;
  layout.GuideSeparationPx = 125;
  for (const Format& w : Writers) {
    SCOPED_TRACE(w.Name);
    PagePlan plan;
    std::string error;
    ASSERT_TRUE(PlanPage(r.Width, r.Height, dpi, layout, plan, error));
    RenderWithGhostscript(MakePage(dir, w, r, layout, "marks"), dpi, dir / "marks.ppm");
    const Pnm out = ReadPnm(dir / "marks.ppm");
    // Ink between the page's top and the picture's: two round marks.
    const int pictureTop = static_cast<int>(std::lround(plan.PictureTopPt * dpi / 72));
    std::vector<std::pair<int, int>> runs;  // dark column runs, first and last
    int top = out.Height, bottom = -1;
    for (int x = 0; x < out.Width; ++x) {
      bool ink = false;
      for (int y = 0; y < pictureTop - 1; ++y)
        if (Dark(out.At(x, y))) {
          ink = true;
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      if (ink && (runs.empty() || runs.back().second != x - 1)) runs.push_back({x, x});
      if (ink) runs.back().second = x;
    }
    ASSERT_EQ(runs.size(), 2u);
    const double left = (runs[0].first + runs[0].second) / 2.0, right = (runs[1].first + runs[1].second) / 2.0;
    EXPECT_NEAR(right - left, layout.GuideSeparationPx, 1.0);
    EXPECT_NEAR((left + right) / 2, plan.PictureLeftPt * dpi / 72 + r.Width / 2.0, 1.0);
    // 1/8 inch across, 1/8 inch above the picture.
    EXPECT_NEAR(runs[0].second - runs[0].first + 1, dpi / 8, 1.5);
    EXPECT_NEAR(bottom - top + 1, dpi / 8, 1.5);
    EXPECT_NEAR(pictureTop - bottom - 1, dpi / 8, 1.5);
  }
}

TEST(PageWriters, CaptionReadsBackAndFitsThePage) {
  struct Case {
    std::string Title;
    std::string Expected;  // what text extraction finds
  };
  const std::string longTitle(400, 'W');
  const Case cases[] = {
      // Brackets and a backslash need escaping in PostScript; é is beyond ASCII;
      // a tab and a malformed byte must not break the line.
      {"Caf\xC3\xA9 (3D) \\ sphere\tx", "Café (3D) \\ sphere x"},
      // Far too wide at 10 pt: shrunk to the width inside the margin.
      {longTitle, longTitle},
  };
  Folder dir;
  const Raster r = Dots(100, 50, 100, PixelFormat::Grey8);
  for (const Format& w : Writers)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.Name) + " " + c.Title.substr(0, 10));
      PageLayout layout;
      layout.Paper = A4;
      layout.Title = c.Title;
      const std::string page = MakePage(dir, w, r, layout, "caption");
      const std::string text = w.Write == WritePdfPage
                                   ? RunTool("pdftotext '" + page + "' -")
                                   : RunTool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -o - '" + page + "'");
      EXPECT_NE(text.find(c.Expected), std::string::npos) << text;

      RenderWithGhostscript(page, 72, dir / "caption.ppm");
      const Pnm out = ReadPnm(dir / "caption.ppm");
      PagePlan plan;
      std::string error;
      ASSERT_TRUE(PlanPage(r.Width, r.Height, r.Dpi, layout, plan, error));
      int left = out.Width, right = -1;
      for (int y = static_cast<int>(plan.PictureTopPt + plan.PictureHeightPt) + 1; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x)
          if (Dark(out.At(x, y))) left = std::min(left, x), right = std::max(right, x);
      ASSERT_GE(right, 0) << "no caption drawn";
      EXPECT_GE(left, 36 - 1);
      EXPECT_LE(right, out.Width - 36 + 1);
      if (c.Title == longTitle) {
        EXPECT_GT(right - left, (out.Width - 72) * 9 / 10);
      }
    }
}

TEST(PageWriters, RefuseWhatMakesNoPageAndLeaveTheOutputAlone) {
  Raster tooWide = Dots(2500, 10, 300, PixelFormat::Bilevel);  // 8.3 in across A4
  Raster shortPixels = Dots(20, 10, 300, PixelFormat::Rgb8);
  shortPixels.Pixels.pop_back();
  PageLayout onA4;
  onA4.Paper = A4;
  struct Case {
    const Raster* Picture;
    const char* Reason;
  };
  const Case cases[] = {{&tooWide, "does not fit the paper"}, {&shortPixels, "do not match its size"}};
  for (const Format& w : Writers)
    for (const Case& c : cases) {
      std::vector<uint8_t> out = {1, 2, 3};
      std::string error;
      EXPECT_FALSE(w.Write(*c.Picture, onA4, out, error)) << w.Name;
      EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
      EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
    }
  // Cairo's images end at 32767 pixels a side; PostScript has no such limit.
  const Raster wide = MakeRaster(32768, 1, 600, PixelFormat::Bilevel);
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(WritePdfPage(wide, PageLayout{}, out, error));
  EXPECT_NE(error.find("at most 32767 dots a side"), std::string::npos) << error;
  EXPECT_TRUE(WritePostScriptPage(wide, PageLayout{}, out, error)) << error;
}

}  // namespace
}  // namespace px::stereo::pages
