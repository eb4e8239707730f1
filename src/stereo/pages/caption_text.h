// The caption as the page writers can set it: any bytes in, clean text out.
#pragma once

#include <string>

namespace px::stereo::pages {

// Valid UTF-8 with every control character (tabs and line ends included)
// turned into a space and every malformed sequence into U+FFFD, so a caption
// is one line and a PDF text call never refuses it.
std::string CleanCaption(const std::string& bytes);

// The cleaned caption in ISO Latin-1, for the PostScript page's standard
// font; characters outside Latin-1 become '?'.
std::string CaptionLatin1(const std::string& bytes);

}  // namespace px::stereo::pages
