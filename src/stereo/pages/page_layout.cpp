#include "stereo/pages/page_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace px::stereo::pages {
namespace {

// Round marks 1/8 inch across, 1/8 inch above the picture.
constexpr double GuideRadiusPt = 4.5;
constexpr double GuideGapPt = 9;
constexpr double GuideBandPt = GuideGapPt + 2 * GuideRadiusPt;
// A caption of 10 points on A4, the same share of the sheet's width (its
// shorter side) on any other, and 10 points on a page without a sheet. Its
// baseline sits 1.5 sizes under the picture; the band of two sizes leaves
// room for descenders.
constexpr double A4CaptionSizePt = 10;
constexpr double A4WidthPt = 210 / 25.4 * PointsPerInch;

// To a hundredth of a point, so a sheet given to within a rounding of A4
// gets the same 10 points.
double CaptionSize(const PageLayout& l) {
  if (!l.Paper) return A4CaptionSizePt;
  const double size = A4CaptionSizePt * std::min(l.Paper->WidthPt, l.Paper->HeightPt) / A4WidthPt;
  return std::round(size * 100) / 100;
}

// Tolerance for a picture sized from RoomForPicture to still fit.
constexpr double FitSlackPt = 1e-6;

bool Finite(double v) { return std::isfinite(v); }

double GuideBand(const PageLayout& l) { return l.GuideSeparationPx > 0 ? GuideBandPt : 0; }
double CaptionBand(const PageLayout& l) { return l.Title.empty() ? 0 : 2 * CaptionSize(l); }

std::string Inches(double pt) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", pt / PointsPerInch);
  return buf;
}

// The nearest whole number of pixels at dpi, back in points.
double SnapToPixels(double pt, double dpi) {
  return std::round(pt * dpi / PointsPerInch) * PointsPerInch / dpi;
}

}  // namespace

PictureRoom RoomForPicture(const PageLayout& layout) {
  PictureRoom room;
  if (!layout.Paper) return room;
  room.WidthPt = std::max(0.0, layout.Paper->WidthPt - 2 * layout.MarginPt);
  room.HeightPt =
      std::max(0.0, layout.Paper->HeightPt - 2 * layout.MarginPt - GuideBand(layout) - CaptionBand(layout));
  return room;
}

bool PlanPage(int widthPx, int heightPx, double dpi, const PageLayout& layout, PagePlan& plan, std::string& error) {
  if (widthPx < 1 || heightPx < 1) {
    error = "the picture has no pixels";
    return false;
  }
  if (!Finite(dpi) || dpi <= 0) {
    error = "the picture has no resolution";
    return false;
  }
  if (!Finite(layout.MarginPt) || layout.MarginPt < 0) {
    error = "the page margin must be zero or more";
    return false;
  }
  if (layout.Paper && !(Finite(layout.Paper->WidthPt) && Finite(layout.Paper->HeightPt) &&
                        layout.Paper->WidthPt > 0 && layout.Paper->HeightPt > 0)) {
    error = "the paper has no size";
    return false;
  }
  PagePlan p;
  p.PictureWidthPt = widthPx * PointsPerInch / dpi;
  p.PictureHeightPt = heightPx * PointsPerInch / dpi;
  const double guideSpanPt =
      layout.GuideSeparationPx > 0 ? layout.GuideSeparationPx * PointsPerInch / dpi + 2 * GuideRadiusPt : 0;
  const double contentWidth = std::max(p.PictureWidthPt, guideSpanPt);
  const double contentHeight = GuideBand(layout) + p.PictureHeightPt + CaptionBand(layout);
  const double m = layout.MarginPt;

  double left = 0, top = 0;
  if (layout.Paper) {
    p.PageWidthPt = layout.Paper->WidthPt;
    p.PageHeightPt = layout.Paper->HeightPt;
    const double innerWidth = p.PageWidthPt - 2 * m;
    const double innerHeight = p.PageHeightPt - 2 * m;
    if (contentWidth > innerWidth + FitSlackPt || contentHeight > innerHeight + FitSlackPt) {
      error = "the picture (" + Inches(contentWidth) + " x " + Inches(contentHeight) +
              " in with what goes with it) does not fit the paper's " + Inches(innerWidth) + " x " +
              Inches(innerHeight) + " in inside the margin";
      return false;
    }
    left = m + (innerWidth - p.PictureWidthPt) / 2;
    top = m + (innerHeight - contentHeight) / 2 + GuideBand(layout);
  } else {
    p.PageWidthPt = contentWidth + 2 * m;
    p.PageHeightPt = contentHeight + 2 * m;
    left = m + (contentWidth - p.PictureWidthPt) / 2;
    top = m + GuideBand(layout);
  }
  p.PictureLeftPt = SnapToPixels(left, dpi);
  p.PictureTopPt = SnapToPixels(top, dpi);

  const double centreX = p.PictureLeftPt + p.PictureWidthPt / 2;
  if (layout.GuideSeparationPx > 0) {
    const double half = layout.GuideSeparationPx * PointsPerInch / dpi / 2;
    p.HasGuides = true;
    p.GuideRadiusPt = GuideRadiusPt;
    p.GuideCentreYPt = p.PictureTopPt - GuideGapPt - GuideRadiusPt;
    p.GuideLeftXPt = centreX - half;
    p.GuideRightXPt = centreX + half;
  }
  if (!layout.Title.empty()) {
    p.HasCaption = true;
    p.CaptionCentreXPt = centreX;
    p.CaptionBaselinePt = p.PictureTopPt + p.PictureHeightPt + 1.5 * CaptionSize(layout);
    p.CaptionSizePt = CaptionSize(layout);
    p.CaptionMaxWidthPt = p.PageWidthPt - 2 * m;
  }
  plan = p;
  return true;
}

}  // namespace px::stereo::pages
