// The PDF and PostScript pages read back with the tools a printer's user has:
// qpdf's structure check, poppler for the PDF's page size and embedded image,
// Ghostscript rendering both pages at the picture's resolution, text
// extraction for the caption. Pictures go through the encoders band by band.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

#include "stereo/pages/pdf_page.h"
#include "stereo/pages/postscript_page.h"
#include "stereo_pages/page_tools.h"

namespace px::stereo::pages {
namespace {
using namespace px::stereo::pages::test;

constexpr PaperSize A4{595.276, 841.89};

using Maker = std::unique_ptr<RasterEncoder> (*)(const RasterInfo&, const PagePlan&, const std::string&);
struct Format {
  const char* Name;
  Maker Make;
  const char* Extension;
};
const Format Pdf{"pdf", MakePdfPageEncoder, "pdf"};
const Format PostScript{"ps", MakePostScriptPageEncoder, "ps"};
const Format Writers[] = {Pdf, PostScript};

PagePlan Plan(const Picture& p, const PageLayout& layout) {
  PagePlan plan;
  std::string error;
  EXPECT_TRUE(PlanPage(p.Info.Width, p.Info.Height, p.Info.Dpi, layout, plan, error)) << error;
  return plan;
}

std::string MakePage(const Folder& dir, const Format& w, const Picture& p, const PageLayout& layout,
                     const std::string& name, int bandRows = 16) {
  const auto encoder = w.Make(p.Info, Plan(p, layout), layout.Title);
  const std::string path = dir / (name + "." + w.Extension);
  WriteBytes(path, EncodeInBands(*encoder, p, bandRows));
  return path;
}

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The page size pdfinfo reports, in points.
std::pair<double, double> PdfPageSize(const std::string& pdf) {
  double w = 0, h = 0;
  const std::string info = RunTool("pdfinfo '" + pdf + "'");
  const std::size_t at = info.find("Page size:");
  EXPECT_NE(at, std::string::npos) << info;
  if (at != std::string::npos) {
    EXPECT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf pts", &w, &h), 2);
  }
  return {w, h};
}

struct ImageEntry {
  int Count = 0;
  int Width = 0, Height = 0, Bits = 0, XPpi = 0, YPpi = 0;
  std::string Colour, Interpolate;
};

// What `pdfimages -list` says of the page's images (the last one's fields).
ImageEntry ListImages(const std::string& pdf) {
  // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
  std::istringstream list(RunTool("pdfimages -list '" + pdf + "'"));
  std::string line, last;
  ImageEntry e;
  while (std::getline(list, line))
    if (line.find(" image ") != std::string::npos) ++e.Count, last = line;
  std::istringstream row(last);
  std::string page, num, type, comp, enc, object, id;
  row >> page >> num >> type >> e.Width >> e.Height >> e.Colour >> comp >> e.Bits >> enc >> e.Interpolate >> object >>
      id >> e.XPpi >> e.YPpi;
  return e;
}

void ExpectQpdfClean(const std::string& pdf) {
  const std::string out = RunTool("qpdf --check '" + pdf + "'");
  EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

// Where the picture's top-left pixel lands in a rendering at its resolution,
// found by matching the whole picture at the planned place or one pixel off
// (the page's own size need not be whole pixels); -1, -1 when nowhere.
std::pair<int, int> FindPicture(const Pnm& page, const Picture& p, int expectX, int expectY) {
  const int w = p.Info.Width, h = p.Info.Height;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int x0 = expectX + dx, y0 = expectY + dy;
      if (x0 < 0 || y0 < 0 || x0 + w > page.Width || y0 + h > page.Height) continue;
      bool same = true;
      for (int y = 0; same && y < h; ++y)
        for (int x = 0; same && x < w; ++x) same = page.At(x0 + x, y0 + y) == p.Colour(x, y);
      if (same) return {x0, y0};
    }
  return {-1, -1};
}

// Renders the page at the picture's resolution and finds the picture in it
// where the plan puts it.
void ExpectRenderedPicture(const Folder& dir, const std::string& page, const Picture& p, const PagePlan& plan) {
  const double dpi = p.Info.Dpi;
  // Ghostscript says nothing about a page it reads without trouble.
  EXPECT_EQ(RenderWithGhostscript(page, dpi, dir / "render.ppm"), "");
  const Pnm out = ReadPnm(dir / "render.ppm");
  EXPECT_NEAR(out.Width, plan.PageWidthPt * dpi / 72, 1);
  EXPECT_NEAR(out.Height, plan.PageHeightPt * dpi / 72, 1);
  const int x = static_cast<int>(std::lround(plan.PictureLeftPt * dpi / 72));
  const int y = static_cast<int>(std::lround(plan.PictureTopPt * dpi / 72));
  EXPECT_NE(FindPicture(out, p, x, y).first, -1) << "the picture is not at " << x << ", " << y;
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
    const Picture p = RandomPicture(c.Width, c.Height, c.Dpi, c.Format);
    PageLayout layout;
    layout.Paper = c.Paper;
    layout.Title = "Dots";
    const std::string pdf = MakePage(dir, Pdf, p, layout, "page");
    const PagePlan plan = Plan(p, layout);
    ExpectQpdfClean(pdf);
    const auto [w, h] = PdfPageSize(pdf);
    EXPECT_NEAR(w, plan.PageWidthPt, 0.01);
    EXPECT_NEAR(h, plan.PageHeightPt, 0.01);
    const std::string info = RunTool("pdfinfo '" + pdf + "'");
    int pages = 0;
    const std::size_t pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << info;
    std::sscanf(info.c_str() + pagesAt, "Pages: %d", &pages);
    EXPECT_EQ(pages, 1);

    const ImageEntry image = ListImages(pdf);
    EXPECT_EQ(image.Count, 1);
    EXPECT_EQ(image.Width, c.Width);
    EXPECT_EQ(image.Height, c.Height);
    EXPECT_EQ(image.Colour, c.Colour);
    EXPECT_EQ(image.Bits, c.Bits);
    EXPECT_EQ(image.Interpolate, "no");
    EXPECT_EQ(image.XPpi, static_cast<int>(c.Dpi));
    EXPECT_EQ(image.YPpi, static_cast<int>(c.Dpi));

    // The image taken out of the file is the picture, pixel for pixel.
    RunTool("pdfimages '" + pdf + "' '" + (dir / "out") + "'");
    // (PBM for 1 bit, PPM otherwise: the reader takes either.)
    const Pnm out = ReadPnm(dir / (c.Bits == 1 ? "out-000.pbm" : "out-000.ppm"));
    ASSERT_EQ(out.Width, c.Width);
    ASSERT_EQ(out.Height, c.Height);
    int differ = 0;
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x) differ += out.At(x, y) != p.Colour(x, y);
    EXPECT_EQ(differ, 0);
    // No date in the file: the same picture gives the same bytes.
    EXPECT_EQ(ReadText(pdf).find("Date"), std::string::npos);
  }
}

TEST(PageWriters, GhostscriptRendersThePictureAtItsPlacePixelForPixel) {
  struct Case {
    PixelFormat Format;
    int Width, Height;  // widths that leave a partial last byte and odd data lengths
    double Dpi;
    std::optional<PaperSize> Paper;
    int BandRows;  // one row a band, bands that do not divide the height, one band
  };
  const Case cases[] = {
      {PixelFormat::Bilevel, 203, 77, 150, A4, 7},
      {PixelFormat::Bilevel, 64, 31, 100, std::nullopt, 1},
      {PixelFormat::Grey8, 91, 60, 96, std::nullopt, 64},
      {PixelFormat::Rgb8, 75, 52, 72, A4, 5},
  };
  Folder dir;
  for (const Format& w : Writers)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.Name) + " " + std::to_string(c.Width) + " x " + std::to_string(c.Height));
      const Picture p = RandomPicture(c.Width, c.Height, c.Dpi, c.Format);
      PageLayout layout;
      layout.Paper = c.Paper;
      layout.Title = "Title";
      layout.GuideSeparationPx = c.Width / 2;
      ExpectRenderedPicture(dir, MakePage(dir, w, p, layout, "page", c.BandRows), p, Plan(p, layout));
    }
}

// Past 32767 dots a side, which some image libraries refuse, and past the
// 14,400 units a PDF reader takes for a page's side (the page then counts in
// larger units).
TEST(PageWriters, TakeVeryWidePicturesAndPages) {
  struct Case {
    int Width;
    double Dpi;
    const char* UserUnit;  // in the PDF, or null for none
  };
  const Case cases[] = {{40000, 600, nullptr}, {20000, 72, "/UserUnit 2"}};
  Folder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Width);
    const Picture p = RandomPicture(c.Width, 3, c.Dpi, PixelFormat::Bilevel);
    PageLayout layout;
    layout.MarginPt = 4;
    const PagePlan plan = Plan(p, layout);
    const std::string pdf = MakePage(dir, Pdf, p, layout, "wide");
    ExpectQpdfClean(pdf);
    const std::string text = ReadText(pdf);
    if (c.UserUnit) {
      EXPECT_NE(text.find(c.UserUnit), std::string::npos);
      EXPECT_EQ(text.rfind("%PDF-1.6", 0), 0u);
    } else {
      EXPECT_EQ(text.find("/UserUnit"), std::string::npos);
    }
    const ImageEntry image = ListImages(pdf);
    EXPECT_EQ(image.Count, 1);
    EXPECT_EQ(image.Width, c.Width);
    for (const Format& w : Writers) {
      SCOPED_TRACE(w.Name);
      ExpectRenderedPicture(dir, w.Name == Pdf.Name ? pdf : MakePage(dir, w, p, layout, "wide"), p, plan);
    }
  }
}

bool Dark(uint32_t c) { return (c >> 8 & 0xFF) < 128; }

TEST(PageWriters, MarksSitAboveThePictureOneSeparationApart) {
  Folder dir;
  const double dpi = 100;
  const Picture p = RandomPicture(300, 120, dpi, PixelFormat::Bilevel);
  PageLayout layout;
  layout.Paper = A4;
  layout.GuideSeparationPx = 125;
  const PagePlan plan = Plan(p, layout);
  for (const Format& w : Writers) {
    SCOPED_TRACE(w.Name);
    RenderWithGhostscript(MakePage(dir, w, p, layout, "marks"), dpi, dir / "marks.ppm");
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
    EXPECT_NEAR((left + right) / 2, plan.PictureLeftPt * dpi / 72 + p.Info.Width / 2.0, 1.0);
    // 1/8 inch across, 1/8 inch above the picture.
    EXPECT_NEAR(runs[0].second - runs[0].first + 1, dpi / 8, 1.5);
    EXPECT_NEAR(bottom - top + 1, dpi / 8, 1.5);
    EXPECT_NEAR(pictureTop - bottom - 1, dpi / 8, 1.5);
  }
}

TEST(PageWriters, CaptionReadsBackCentredAndFitsThePage) {
  struct Case {
    std::string Title;
    std::string Expected;  // what text extraction finds
  };
  const std::string longTitle(400, 'W');
  const Case cases[] = {
      // Brackets and a backslash need escaping; é is beyond ASCII; a tab
      // and a malformed byte must not break the line.
      {"Caf\xC3\xA9 (3D) \\ sphere\tx", "Café (3D) \\ sphere x"},
      // Far too wide at 10 pt: shrunk to the width inside the margin.
      {longTitle, longTitle},
      // A short line of narrow and wide letters: the widths centre it.
      {"iiiiiiii WWWW", "iiiiiiii WWWW"},
  };
  Folder dir;
  const Picture p = RandomPicture(100, 50, 100, PixelFormat::Grey8);
  for (const Format& w : Writers)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.Name) + " " + c.Title.substr(0, 10));
      PageLayout layout;
      layout.Paper = A4;
      layout.Title = c.Title;
      const std::string page = MakePage(dir, w, p, layout, "caption");
      const std::string text = w.Name == Pdf.Name
                                   ? RunTool("pdftotext '" + page + "' -")
                                   : RunTool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -o - '" + page + "'");
      EXPECT_NE(text.find(c.Expected), std::string::npos) << text;

      RenderWithGhostscript(page, 72, dir / "caption.ppm");
      const Pnm out = ReadPnm(dir / "caption.ppm");
      const PagePlan plan = Plan(p, layout);
      int left = out.Width, right = -1;
      for (int y = static_cast<int>(plan.PictureTopPt + plan.PictureHeightPt) + 1; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x)
          if (Dark(out.At(x, y))) left = std::min(left, x), right = std::max(right, x);
      ASSERT_GE(right, 0) << "no caption drawn";
      EXPECT_GE(left, 36 - 1);
      EXPECT_LE(right, out.Width - 36 + 1);
      EXPECT_NEAR((left + right + 1) / 2.0, plan.CaptionCentreXPt, 2.0);
      if (c.Title == longTitle) {
        EXPECT_GT(right - left, (out.Width - 72) * 9 / 10);
      }
    }
}

// What a document reader or spooler sees of the PostScript page: 7-bit lines
// of at most 255 characters, and no line in the picture's data or the
// caption that it could take for a comment. The caption is long and made of
// '%' signs; the colour picture's data runs over thousands of lines.
TEST(PostScriptPage, IsCleanDocumentStructure) {
  Folder dir;
  const Picture p = RandomPicture(200, 200, 72, PixelFormat::Rgb8);
  PageLayout layout;
  layout.Paper = A4;
  layout.Title = std::string(600, '%') + " %%EOF";
  const std::string page = MakePage(dir, PostScript, p, layout, "dsc");
  std::istringstream lines(ReadText(page));
  std::string line;
  bool inData = false;
  int dataLines = 0;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 255u) << line.substr(0, 40);
    for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c < 127) << line.substr(0, 40);
    if (line.find("} exec") != std::string::npos) {
      inData = true;
      continue;
    }
    if (line == "~>") inData = false;
    const bool comment = !line.empty() && line[0] == '%';
    if (inData) ++dataLines;
    if (comment) {
      EXPECT_FALSE(inData) << "a data line starts with '%'";
      EXPECT_TRUE(line.rfind("%%", 0) == 0 || line.rfind("%!", 0) == 0) << line.substr(0, 40);
    }
  }
  EXPECT_GT(dataLines, 1000);
  // "%%Title: " and the caption's first 246 characters.
  EXPECT_NE(ReadText(page).find("%%Title: " + std::string(246, '%') + "\n"), std::string::npos);
  ExpectRenderedPicture(dir, page, p, Plan(p, layout));
  const std::string text = RunTool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -o - '" + page + "'");
  EXPECT_NE(text.find("%%%% %%EOF"), std::string::npos) << text.substr(0, 200);
}

}  // namespace
}  // namespace px::stereo::pages
