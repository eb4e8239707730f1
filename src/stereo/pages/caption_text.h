// The caption as the page writers can set it: any bytes in, clean text out.
#pragma once

#include <cstddef>
#include <string>

namespace px::stereo::pages {

// Valid UTF-8 with every control character (tabs and line ends included)
// turned into a space and every malformed sequence into U+FFFD, so a caption
// is one line and a PDF text call never refuses it.
std::string CleanCaption(const std::string& bytes);

// The cleaned caption in ISO Latin-1, for the PostScript page's standard
// font; characters outside Latin-1 become '?'.
// At most maxChars of them: a page's strings have a largest length.
std::string CaptionLatin1(const std::string& bytes, std::size_t maxChars = std::string::npos);

// The cleaned caption in UTF-16, most significant byte first, after the
// byte-order mark: a PDF text string that holds any character. Cut between
// characters to at most maxBytes bytes.
std::string CaptionUtf16(const std::string& bytes, std::size_t maxBytes);

}  // namespace px::stereo::pages
