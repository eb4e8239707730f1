// Writing a finished picture as a printable page (.pdf or .ps), complete or
// not at all.
#pragma once

#include <string>

#include "stereo/pages/page_layout.h"
#include "stereo/pages/raster.h"

namespace px::rlekit {

enum class PageKind { None, Pdf, PostScript };

// The page format an output name asks for by its extension (any case);
// None for every other name.
PageKind PageKindOf(const std::string& path);

// Writes the page through a temporary file renamed into place, so a failure
// leaves nothing at path. False with a one-line reason.
bool WritePageFile(const std::string& path, PageKind kind, const stereo::pages::Raster& picture,
                   const stereo::pages::PageLayout& layout, std::string& error);

}  // namespace px::rlekit
