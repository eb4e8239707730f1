/*
 * Picks a page format from the output name's extension and writes a picture in that format.
 * WritePageFile builds the whole page in memory first, so a page that cannot be made returns an
 * error before any file is written.
 */
#include "rlekit/page_output.h"

#include <cctype>
#include <cstdint>
#include <vector>

#include "rlekit/image_io.h"
#include "stereo/pages/pdf_page.h"
#include "stereo/pages/postscript_page.h"

namespace px::rlekit {

PageKind PageKindOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "out.pdf/page" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return PageKind::None;
  std::string ext = path.substr(dot + 1);
  // tolower is undefined for negative values, which a plain char above 127 may be.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "pdf") return PageKind::Pdf;
  if (ext == "ps") return PageKind::PostScript;
  return PageKind::None;
}

bool WritePageFile(const std::string& path, PageKind kind, const stereo::pages::Raster& picture,
                   const stereo::pages::PageLayout& layout, std::string& error) {
  std::vector<uint8_t> bytes;
  bool made = false;
  switch (kind) {
    case PageKind::Pdf: made = stereo::pages::WritePdfPage(picture, layout, bytes, error); break;
    case PageKind::PostScript: made = stereo::pages::WritePostScriptPage(picture, layout, bytes, error); break;
    case PageKind::None: error = "'" + path + "' is not a .pdf or .ps page"; return false;
  }
  if (!made) {
    error = "cannot make the page '" + path + "': " + error;
    return false;
  }
  return WriteFileAtomic(path, bytes, error);
}

}  // namespace px::rlekit
