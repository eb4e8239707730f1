// A one-page PDF of a picture, through cairo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stereo/pages/page_layout.h"
#include "stereo/pages/raster.h"

namespace px::stereo::pages {

// Writes the page into out: the page at its physical size, the picture as
// one image at exactly its resolution, losslessly compressed (a black and
// white picture as a 1-bit grey image, a grey one as 8-bit grey), never
// smoothed by the viewer; the marks and the caption as the plan places them.
// False with a reason (and out unchanged) on a failure.
bool WritePdfPage(const Raster& picture, const PageLayout& layout, std::vector<uint8_t>& out, std::string& error);

}  // namespace px::stereo::pages
