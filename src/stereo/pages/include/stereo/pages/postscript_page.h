// A one-page PostScript file of a picture, written as the picture's bands
// come, laid out as the PDF page is.
#pragma once

#include <memory>
#include <string>

#include "stereo/pages/page_layout.h"
#include "stereo/raster_encoder.h"

namespace px::stereo::pages {

// An encoder of a DSC-conforming 7-bit page that asks for the plan's page
// size: the picture one image at exactly its resolution (the band stream,
// Flate with a PNG predictor, ASCII85 encoded band by band, so
// LanguageLevel 3), the marks and the caption (Helvetica, Latin-1) after
// it. plan is PlanPage's for the picture's size and resolution; title the
// caption's bytes (any; empty for none).
std::unique_ptr<RasterEncoder> MakePostScriptPageEncoder(const RasterInfo& info, const PagePlan& plan,
                                                         const std::string& title);

}  // namespace px::stereo::pages
