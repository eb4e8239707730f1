// A stereogram onto a printable page: its size on a sheet, the page's layout
// and the writer that takes the generator's bands.
#pragma once

#include <memory>
#include <string>

#include "parallaxor-stereogram/job.h"
#include "stereo/pages/page_layout.h"
#include "stereo/raster_encoder.h"

namespace px::stereogram_tool {

// The page's layout for the job: a half-inch margin, which printers
// leave blank; the sheet when the size is a paper's; the caption; the marks
// one far-plane separation apart.
stereo::pages::PageLayout PageLayoutFor(const Job& job);

// The largest picture, in dots at dpi, that fits the layout's sheet inside
// the margin beside the caption and the marks.
void DotsToFillPaper(const stereo::pages::PageLayout& layout, double dpi, int& width, int& height);

// The page's writer (PDF or PostScript by kind) for a picture of info's
// size and resolution, laid out by plan (PlanPage's for that picture).
std::unique_ptr<stereo::RasterEncoder> MakePageEncoder(OutputKind kind, const stereo::RasterInfo& info,
                                                       const stereo::pages::PagePlan& plan,
                                                       const std::string& title);

}  // namespace px::stereogram_tool
