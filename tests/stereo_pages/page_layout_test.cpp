// Where the picture, its marks and its caption land on the page; the values
// are worked by hand from the layout's sizes (margin 36 pt, marks 9 pt across
// and 9 pt above the picture, a 20 pt caption band, baseline 15 pt under it).
#include "stereo/pages/page_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace px::stereo::pages {
namespace {

constexpr PaperSize A4{595.276, 841.89};

PageLayout Layout(std::optional<PaperSize> paper, const std::string& title = "", int guides = 0) {
  PageLayout l;
  l.Paper = paper;
  l.Title = title;
  l.GuideSeparationPx = guides;
  return l;
}

// The caption takes the same share of the sheet's width as its 10 points
// on A4 (the shorter side, so a turned sheet keeps it): 28.29 pt on A1
// (594 mm), 7.05 pt on A5 (148 mm); the band under the picture is two
// sizes, and a page without a sheet keeps 10 points.
TEST(PageLayout, CaptionFollowsTheSheet) {
  const auto mm = [](double w, double h) { return PaperSize{w / 25.4 * 72, h / 25.4 * 72}; };
  struct Case {
    const char* Name;
    std::optional<PaperSize> Paper;
    double Size;
  };
  const Case cases[] = {{"A4", mm(210, 297), 10},          {"A4 landscape", mm(297, 210), 10},
                        {"A1", mm(594, 841), 28.29},       {"A5", mm(148, 210), 7.05},
                        {"no sheet", std::nullopt, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PagePlan p;
    std::string error;
    ASSERT_TRUE(PlanPage(100, 100, 300, Layout(c.Paper, "T"), p, error)) << error;
    EXPECT_NEAR(p.CaptionSizePt, c.Size, 1e-9);
    EXPECT_NEAR(p.CaptionBaselinePt, p.PictureTopPt + p.PictureHeightPt + 1.5 * c.Size, 1e-9);
    if (c.Paper) {
      EXPECT_NEAR(RoomForPicture(Layout(c.Paper)).HeightPt - RoomForPicture(Layout(c.Paper, "T")).HeightPt, 2 * c.Size,
                  1e-9);
    }
  }
}

TEST(PageLayout, PlacesThePictureItsMarksAndCaption) {
  struct Case {
    const char* Name;
    int Width, Height;
    double Dpi;
    PageLayout Layout;
    double PageW, PageH, Left, Top;
  };
  const Case cases[] = {
      // 2 x 1 in: the page is the picture plus the margin.
      {"bare", 300, 150, 150, Layout(std::nullopt), 216, 144, 36, 36},
      {"caption", 300, 150, 150, Layout(std::nullopt, "T"), 216, 164, 36, 36},
      // The picture's top at 54 pt is 112.5 px: it snaps to 113 px = 54.24 pt.
      {"marks", 300, 150, 150, Layout(std::nullopt, "", 180), 216, 162, 36, 54.24},
      // Marks 86.4 pt apart (+ 9) are wider than the 28.8 pt picture: the page
      // widens; the picture centred at 69.3 pt snaps to 144 px = 69.12 pt.
      {"marks wider than picture", 60, 150, 150, Layout(std::nullopt, "", 180), 167.4, 162, 69.12, 54.24},
      // 480 x 720 pt centred on A4: 57.638 pt = 240.16 px -> 240 px, 60.945 pt
      // = 253.94 px -> 254 px.
      {"A4", 2000, 3000, 300, Layout(A4), 595.276, 841.89, 57.6, 60.96},
      // With both, the 758 pt block is centred: top 36 + 5.945 + 18 = 59.945 pt
      // = 249.77 px -> 250 px = 60 pt.
      {"A4 caption and marks", 2000, 3000, 300, Layout(A4, "T", 375), 595.276, 841.89, 57.6, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PagePlan p;
    std::string error;
    ASSERT_TRUE(PlanPage(c.Width, c.Height, c.Dpi, c.Layout, p, error)) << error;
    EXPECT_NEAR(p.PageWidthPt, c.PageW, 1e-3);
    EXPECT_NEAR(p.PageHeightPt, c.PageH, 1e-3);
    EXPECT_NEAR(p.PictureLeftPt, c.Left, 1e-3);
    EXPECT_NEAR(p.PictureTopPt, c.Top, 1e-3);
    EXPECT_NEAR(p.PictureWidthPt, c.Width * 72 / c.Dpi, 1e-9);
    EXPECT_NEAR(p.PictureHeightPt, c.Height * 72 / c.Dpi, 1e-9);
    // The corner lies on the picture's own pixel grid.
    for (double v : {p.PictureLeftPt, p.PictureTopPt}) {
      const double px = v * c.Dpi / 72;
      EXPECT_NEAR(px, std::round(px), 1e-6);
    }
    const double centre = p.PictureLeftPt + p.PictureWidthPt / 2;
    EXPECT_EQ(p.HasGuides, c.Layout.GuideSeparationPx > 0);
    if (p.HasGuides) {
      EXPECT_NEAR(p.GuideRightXPt - p.GuideLeftXPt, c.Layout.GuideSeparationPx * 72 / c.Dpi, 1e-9);
      EXPECT_NEAR((p.GuideLeftXPt + p.GuideRightXPt) / 2, centre, 1e-9);
      EXPECT_NEAR(p.GuideCentreYPt, p.PictureTopPt - 13.5, 1e-9);
      EXPECT_GE(p.GuideCentreYPt - p.GuideRadiusPt, 36 - 1e-9);  // inside the margin
    }
    EXPECT_EQ(p.HasCaption, !c.Layout.Title.empty());
    if (p.HasCaption) {
      EXPECT_NEAR(p.CaptionBaselinePt, p.PictureTopPt + p.PictureHeightPt + 15, 1e-9);
      EXPECT_NEAR(p.CaptionCentreXPt, centre, 1e-9);
      EXPECT_NEAR(p.CaptionMaxWidthPt, p.PageWidthPt - 72, 1e-9);
    }
  }
}

TEST(PageLayout, RoomOnThePaperFitsAPictureSizedToIt) {
  const PageLayout layout = Layout(A4, "Title", 375);
  const PictureRoom room = RoomForPicture(layout);
  EXPECT_NEAR(room.WidthPt, 523.276, 1e-9);
  EXPECT_NEAR(room.HeightPt, 769.89 - 18 - 20, 1e-9);
  // The largest picture at 300 DPI that the room holds fits; one more dot
  // across or down does not.
  const int w = static_cast<int>(room.WidthPt * 300 / 72), h = static_cast<int>(room.HeightPt * 300 / 72);
  PagePlan p;
  std::string error;
  EXPECT_TRUE(PlanPage(w, h, 300, layout, p, error)) << error;
  EXPECT_FALSE(PlanPage(w + 1, h, 300, layout, p, error));
  EXPECT_NE(error.find("does not fit the paper"), std::string::npos) << error;
  EXPECT_FALSE(PlanPage(w, h + 1, 300, layout, p, error));
}

TEST(PageLayout, RefusesNumbersThatMakeNoPage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  PageLayout negativeMargin = Layout(std::nullopt);
  negativeMargin.MarginPt = -1;
  struct Case {
    int Width, Height;
    double Dpi;
    PageLayout Layout;
    const char* Reason;
  };
  const Case cases[] = {
      {0, 10, 300, Layout(std::nullopt), "no pixels"},
      {10, -1, 300, Layout(std::nullopt), "no pixels"},
      {10, 10, 0, Layout(std::nullopt), "no resolution"},
      {10, 10, nan, Layout(std::nullopt), "no resolution"},
      {10, 10, 300, negativeMargin, "margin"},
      {10, 10, 300, Layout(PaperSize{0, 100}), "paper has no size"},
      {10, 10, 300, Layout(PaperSize{nan, 100}), "paper has no size"},
  };
  for (const Case& c : cases) {
    PagePlan p;
    std::string error;
    EXPECT_FALSE(PlanPage(c.Width, c.Height, c.Dpi, c.Layout, p, error)) << c.Reason;
    EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace px::stereo::pages
