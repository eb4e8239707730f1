// Where a picture, its caption and its convergence marks go on a page.
// Lengths are in points (1/72 inch), measured from the page's top-left
// corner, y downwards.
#pragma once

#include <optional>
#include <string>

namespace px::stereo::pages {

inline constexpr double PointsPerInch = 72.0;

struct PaperSize {
  double WidthPt = 0;
  double HeightPt = 0;
};

struct PageLayout {
  // The sheet; none: the page is as large as the picture and what goes with
  // it, plus the margin.
  std::optional<PaperSize> Paper;
  double MarginPt = 36;  // on every side
  // A caption line under the picture (UTF-8); empty for none.
  std::string Title;
  // Two convergence marks this many picture pixels apart, centred above the
  // picture; 0 for none.
  int GuideSeparationPx = 0;
};

struct PagePlan {
  double PageWidthPt = 0;
  double PageHeightPt = 0;

  // The picture at exactly its resolution. Its corner lies on a whole
  // number of picture pixels from the page's corner, so a rendering at the
  // picture's resolution reproduces its pixels one for one.
  double PictureLeftPt = 0;
  double PictureTopPt = 0;
  double PictureWidthPt = 0;
  double PictureHeightPt = 0;

  bool HasGuides = false;
  double GuideCentreYPt = 0;
  double GuideLeftXPt = 0;  // centres of the two round marks
  double GuideRightXPt = 0;
  double GuideRadiusPt = 0;

  bool HasCaption = false;
  double CaptionCentreXPt = 0;
  double CaptionBaselinePt = 0;
  double CaptionSizePt = 0;      // the font size, unless the line is too wide for
  double CaptionMaxWidthPt = 0;  // this width, when the writer shrinks it to fit
};

// The room a picture has on the layout's paper inside the margin, after the
// caption and the marks have taken theirs: the size to make a picture that
// fills the sheet. The layout must name a paper.
struct PictureRoom {
  double WidthPt = 0;
  double HeightPt = 0;
};
PictureRoom RoomForPicture(const PageLayout& layout);

// Lays out a picture of widthPx x heightPx pixels at dpi. False with a
// reason when the numbers make no page or the picture does not fit the paper.
bool PlanPage(int widthPx, int heightPx, double dpi, const PageLayout& layout, PagePlan& plan, std::string& error);

}  // namespace px::stereo::pages
