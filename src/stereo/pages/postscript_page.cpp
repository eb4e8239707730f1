#include "stereo/pages/postscript_page.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "stereo/pages/caption_text.h"

namespace px::stereo::pages {
namespace {

// A number of points as PostScript reads it, with no trailing zeros.
std::string Num(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// A PostScript string literal: brackets and backslashes escaped, every byte
// outside printable ASCII as an octal escape, so the file stays 7-bit.
std::string Literal(const std::string& bytes) {
  std::string s = "(";
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      s.push_back('\\');
      s.push_back(static_cast<char>(c));
    } else if (c < 32 || c > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      s += buf;
    } else {
      s.push_back(static_cast<char>(c));
    }
  }
  return s + ")";
}

// Text for a DSC comment line: printable ASCII only.
std::string CommentText(const std::string& utf8) {
  std::string s;
  for (unsigned char c : utf8) s.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
  return s;
}

// Deflate at its fastest setting: a stereogram's rows repeat at long
// distances, which it finds as well as the slow settings do, and the slow
// ones spend seconds on a colour page for a few per cent.
bool Deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string& error) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  out.resize(size);
  if (compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), Z_BEST_SPEED) != Z_OK) {
    error = "cannot compress the picture";
    return false;
  }
  out.resize(size);
  return true;
}

// ASCII85 with the end marker, in lines of at most 76 characters. A line
// never starts with '%', which a document reader could take for a comment.
void AppendAscii85(const std::vector<uint8_t>& in, std::string& s) {
  std::size_t column = 0;
  auto put = [&](char c) {
    if (column == 0 && c == '%') {
      s.push_back(' ');
      ++column;
    }
    s.push_back(c);
    if (++column >= 76) {
      s.push_back('\n');
      column = 0;
    }
  };
  for (std::size_t i = 0; i < in.size(); i += 4) {
    const std::size_t n = std::min<std::size_t>(4, in.size() - i);
    uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | (k < n ? in[i + k] : 0);
    if (n == 4 && v == 0) {
      put('z');
      continue;
    }
    char group[5];
    for (int k = 4; k >= 0; --k) {
      group[k] = static_cast<char>('!' + v % 85);
      v /= 85;
    }
    for (std::size_t k = 0; k < n + 1; ++k) put(group[k]);
  }
  s += "~>\n";
}

}  // namespace

bool WritePostScriptPage(const Raster& picture, const PageLayout& layout, std::vector<uint8_t>& out,
                         std::string& error) {
  if (!CheckRaster(picture, error)) return false;
  PagePlan plan;
  if (!PlanPage(picture.Width, picture.Height, picture.Dpi, layout, plan, error)) return false;
  std::vector<uint8_t> packed;
  if (!Deflate(picture.Pixels, packed, error)) return false;

  const double pageW = plan.PageWidthPt, pageH = plan.PageHeightPt;
  const std::string w = std::to_string(picture.Width), h = std::to_string(picture.Height);
  std::string s;
  s += "%!PS-Adobe-3.0\n%%Creator: rlekit (Parallaxor)\n";
  if (!layout.Title.empty()) s += "%%Title: " + CommentText(CaptionLatin1(layout.Title)) + "\n";
  s += "%%BoundingBox: 0 0 " + Num(std::ceil(pageW)) + " " + Num(std::ceil(pageH)) + "\n";
  s += "%%HiResBoundingBox: 0 0 " + Num(pageW) + " " + Num(pageH) + "\n";
  s += "%%LanguageLevel: 3\n%%DocumentData: Clean7Bit\n%%Pages: 1\n%%EndComments\n";
  s += "%%BeginSetup\n/setpagedevice where { pop << /PageSize [" + Num(pageW) + " " + Num(pageH) +
       "] >> setpagedevice } if\n%%EndSetup\n";
  s += "%%Page: 1 1\nsave\n";

  // The picture: one image sample a picture pixel, rows from the top.
  const char* space = "/DeviceGray";
  std::string bits = "8", decode = "[0 1]";
  if (picture.Format == PixelFormat::Bilevel) bits = "1";
  if (picture.Format == PixelFormat::Rgb8) space = "/DeviceRGB", decode = "[0 1 0 1 0 1]";
  s += "gsave\n" + Num(plan.PictureLeftPt) + " " + Num(pageH - plan.PictureTopPt - plan.PictureHeightPt) +
       " translate " + Num(plan.PictureWidthPt) + " " + Num(plan.PictureHeightPt) + " scale\n";
  s += std::string(space) + " setcolorspace\n";
  s += "/PictureData currentfile /ASCII85Decode filter def\n";
  // The procedure reads the data that follows it, then skips to the data's
  // end marker whatever the image left unread.
  s += "{ << /ImageType 1 /Width " + w + " /Height " + h + " /BitsPerComponent " + bits + " /Decode " + decode +
       " /ImageMatrix [" + w + " 0 0 -" + h + " 0 " + h +
       "] /Interpolate false /DataSource PictureData /FlateDecode filter >> image PictureData flushfile } exec\n";
  AppendAscii85(packed, s);
  s += "grestore\n";

  if (plan.HasGuides) {
    const std::string y = Num(pageH - plan.GuideCentreYPt), r = Num(plan.GuideRadiusPt);
    s += "0 setgray\n";
    for (double x : {plan.GuideLeftXPt, plan.GuideRightXPt})
      s += "newpath " + Num(x) + " " + y + " " + r + " 0 360 arc closepath fill\n";
  }
  if (plan.HasCaption) {
    const std::string size = Num(plan.CaptionSizePt), maxw = Num(plan.CaptionMaxWidthPt);
    s += "/ParallaxorCaption /Helvetica findfont dup length dict begin\n"
         "  { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
         "  /Encoding ISOLatin1Encoding def currentdict end definefont pop\n";
    s += "/Caption " + Literal(CaptionLatin1(layout.Title)) + " def\n";
    s += "/ParallaxorCaption findfont " + size + " scalefont setfont\n";
    // Too wide for the page: a smaller size that fits.
    s += "Caption stringwidth pop dup " + maxw + " gt { " + maxw + " exch div " + size +
         " mul /ParallaxorCaption findfont exch scalefont setfont } { pop } ifelse\n";
    s += "0 setgray " + Num(plan.CaptionCentreXPt) + " Caption stringwidth pop 2 div sub " +
         Num(pageH - plan.CaptionBaselinePt) + " moveto Caption show\n";
  }
  s += "restore\nshowpage\n%%Trailer\n%%EOF\n";
  out.assign(s.begin(), s.end());
  return true;
}

}  // namespace px::stereo::pages
