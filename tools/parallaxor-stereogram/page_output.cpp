/*
 * Turns a job into a page layout in points, converts the room that layout leaves into dots, and
 * picks the encoder that writes the page.
 */
#include "parallaxor-stereogram/page_output.h"

#include <cmath>

#include "stereo/geometry.h"
#include "stereo/pages/pdf_page.h"
#include "stereo/pages/postscript_page.h"

namespace px::stereogram_tool {

namespace pages = stereo::pages;

pages::PageLayout PageLayoutFor(const Job& job) {
  pages::PageLayout layout;
  layout.MarginPt = 36;
  // Without a paper size Paper keeps its default, so PictureSizeFor tests OnPaper before it asks
  // for the dots that fill a sheet.
  if (job.Size.OnPaper)
    layout.Paper =
        pages::PaperSize{job.Size.WidthInches * pages::PointsPerInch, job.Size.HeightInches * pages::PointsPerInch};
  layout.Title = job.Title;
  if (job.Settings.Guides) layout.GuideSeparationPx = stereo::FarSeparation(job.Settings.Geo);
  return layout;
}

void DotsToFillPaper(const pages::PageLayout& layout, double dpi, int& width, int& height) {
  const pages::PictureRoom room = pages::RoomForPicture(layout);
  // Down to whole dots, so the picture never reaches into the margin.
  width = static_cast<int>(std::floor(room.WidthPt * dpi / pages::PointsPerInch + 1e-9));
  // The 1e-9 keeps a product that rounding left a hair under a whole number from losing a dot:
  // 2249.9999999999 gives 2250, while 2249.9 still gives 2249.
  height = static_cast<int>(std::floor(room.HeightPt * dpi / pages::PointsPerInch + 1e-9));
}

std::unique_ptr<stereo::RasterEncoder> MakePageEncoder(OutputKind kind, const stereo::RasterInfo& info,
                                                       const pages::PagePlan& plan, const std::string& title) {
  if (kind == OutputKind::Pdf) return pages::MakePdfPageEncoder(info, plan, title);
  return pages::MakePostScriptPageEncoder(info, plan, title);
}

}  // namespace px::stereogram_tool
