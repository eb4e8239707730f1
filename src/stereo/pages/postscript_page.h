// A one-page PostScript file of a picture, laid out as the PDF page is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stereo/pages/page_layout.h"
#include "stereo/pages/raster.h"

namespace px::stereo::pages {

// Writes the page into out: a DSC-conforming 7-bit file that asks for the
// page's size, with the picture as one image at exactly its resolution
// (Flate compressed, ASCII85 encoded, so LanguageLevel 3), the marks and the
// caption in Helvetica. False with a reason (and out unchanged) on a failure.
bool WritePostScriptPage(const Raster& picture, const PageLayout& layout, std::vector<uint8_t>& out,
                         std::string& error);

}  // namespace px::stereo::pages
