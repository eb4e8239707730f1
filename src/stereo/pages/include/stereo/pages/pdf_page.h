// A one-page PDF of a picture, written as the picture's bands come.
#pragma once

#include <memory>
#include <string>

#include "stereo/pages/page_layout.h"
#include "stereo/raster_encoder.h"

namespace px::stereo::pages {

// Pages wider or higher than this many units are measured in larger units
// (/UserUnit): PDF readers take no larger MediaBox.
inline constexpr double PdfMaxPageUnits = 14400;

// An encoder of a PDF page at the plan's physical size: the picture one
// image at exactly its resolution, lossless (the band stream, Flate with a
// PNG predictor: black and white 1 bit a dot, grey 8 bits, RGB), never
// smoothed by the viewer; the marks and the caption (Helvetica, not
// embedded) as page content. The same picture gives the same file. plan is
// PlanPage's for the picture's size and resolution; title the caption's
// bytes (any; empty for none), also the document's title.
std::unique_ptr<RasterEncoder> MakePdfPageEncoder(const RasterInfo& info, const PagePlan& plan,
                                                  const std::string& title);

}  // namespace px::stereo::pages
