/*
 * Builds the pieces of text that the PDF and PostScript writers splice into their output: numbers,
 * string literals and an image's colour space. Each function works from its arguments alone and
 * returns a finished token.
 */
#include "stereo/pages/page_text.h"

#include <cstdio>

namespace px::stereo::pages {

std::string Num(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // Zeros go only when there is a point, so 100 with no decimals stays 100.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A tiny negative such as -0.00001 prints as -0.0000 and is stripped to -0.
  return s == "-0" ? "0" : s;
}

std::string StringLiteral(const std::string& bytes, std::size_t lineLength) {
  std::string s = "(";
  std::size_t column = 1;
  for (unsigned char c : bytes) {
    char piece[8];
    if (c == '(' || c == ')' || c == '\\')
      std::snprintf(piece, sizeof piece, "\\%c", c);
    else if (c < 32 || c > 126)
      std::snprintf(piece, sizeof piece, "\\%03o", c);
    else
      std::snprintf(piece, sizeof piece, "%c", c);
    std::string p = piece;
    // Room for the piece, the closing bracket and a continuation.
    if (column + p.size() + 2 > lineLength) {
      // The whole piece moves to the next line, so an escape is never split.
      s += "\\\n";
      column = 0;
    }
    // A line that starts with '%' would read as a comment to a document
    // reader.
    if (column == 0 && c == '%') p = "\\045";
    s += p;
    column += p.size();
  }
  return s + ")";
}

std::string ColourSpace(const RasterInfo& info) {
  switch (info.Format) {
    case PixelFormat::Rgb8: return "/DeviceRGB";
    case PixelFormat::Indexed: {
      static const char hex[] = "0123456789ABCDEF";
      // The number is the highest index, not the count: 256 colours give 255.
      std::string s = "[/Indexed /DeviceRGB " + std::to_string(info.Palette.size() - 1) + " <";
      std::size_t digits = 0;
      // Six digits a colour, from bit 23 down; the top byte is ignored.
      for (uint32_t c : info.Palette)
        for (int shift = 20; shift >= 0; shift -= 4) {
          if (digits++ % 64 == 0) s += "\n";
          s.push_back(hex[(c >> shift) & 15]);
        }
      return s + ">]";
    }
    case PixelFormat::Bilevel:
    case PixelFormat::Grey8: break;
  }
  return "/DeviceGray";
}

}  // namespace px::stereo::pages
