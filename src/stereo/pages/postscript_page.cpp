#include "stereo/pages/postscript_page.h"

#include <cmath>

#include "stereo/band_stream.h"
#include "stereo/pages/ascii85.h"
#include "stereo/pages/caption_text.h"
#include "stereo/pages/page_text.h"

namespace px::stereo::pages {
namespace {

// A DSC comment line has at most 255 characters; a PostScript string at
// most 65535 bytes.
constexpr std::size_t CommentLine = 255;
constexpr std::size_t MaxString = 65535;

// Text for a DSC comment line: printable ASCII only, cut to fit the line
// after its keyword.
std::string CommentText(const std::string& latin1, std::size_t keyword) {
  std::string s;
  for (unsigned char c : latin1) {
    if (s.size() + keyword >= CommentLine) break;
    s.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
  }
  return s;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class PostScriptPageEncoder : public RasterEncoder {
 public:
  PostScriptPageEncoder(const RasterInfo& info, const PagePlan& plan, const std::string& title)
      : Info_(info), Plan_(plan), Title_(title), Stream_(info, 4) {}

  std::vector<uint8_t> Header() override {
    const double pageW = Plan_.PageWidthPt, pageH = Plan_.PageHeightPt;
    const std::string w = std::to_string(Info_.Width), h = std::to_string(Info_.Height);
    std::string s;
    s += "%!PS-Adobe-3.0\n%%Creator: rlekit (Parallaxor)\n";
    if (!Title_.empty()) s += "%%Title: " + CommentText(CaptionLatin1(Title_), 9) + "\n";
    s += "%%BoundingBox: 0 0 " + Num(std::ceil(pageW)) + " " + Num(std::ceil(pageH)) + "\n";
    s += "%%HiResBoundingBox: 0 0 " + Num(pageW) + " " + Num(pageH) + "\n";
    s += "%%LanguageLevel: 3\n%%DocumentData: Clean7Bit\n%%Pages: 1\n%%EndComments\n";
    s += "%%BeginSetup\n/setpagedevice where { pop << /PageSize [" + Num(pageW) + " " + Num(pageH) +
         "] >> setpagedevice } if\n%%EndSetup\n";
    s += "%%Page: 1 1\nsave\n";

    // The picture: one image sample a picture pixel, rows from the top.
    const bool rgb = Info_.Format == PixelFormat::Rgb8;
    const bool indexed = Info_.Format == PixelFormat::Indexed;
    const std::string bits = std::to_string(Stream_.BitsPerComponent());
    s += "gsave\n" + Num(Plan_.PictureLeftPt) + " " + Num(pageH - Plan_.PictureTopPt - Plan_.PictureHeightPt) +
         " translate " + Num(Plan_.PictureWidthPt) + " " + Num(Plan_.PictureHeightPt) + " scale\n";
    s += ColourSpace(Info_) + " setcolorspace\n";
    s += "/PictureData currentfile /ASCII85Decode filter def\n";
    // The procedure reads the data that follows it, then skips to the data's
    // end marker whatever the image left unread. Each row of the data starts
    // with a PNG filter byte, which the predictor takes off.
    s += "{ << /ImageType 1 /Width " + w + " /Height " + h + " /BitsPerComponent " + bits + " /Decode " +
         (rgb ? "[0 1 0 1 0 1]" : indexed ? "[0 " + std::to_string((1 << Stream_.BitsPerComponent()) - 1) + "]" : "[0 1]") + " /ImageMatrix [" + w + " 0 0 -" + h + " 0 " + h +
         "] /Interpolate false\n  /DataSource PictureData << /Predictor 15 /Colors " +
         std::to_string(Stream_.Colours()) + " /BitsPerComponent " + bits + " /Columns " + w +
         " >> /FlateDecode filter >> image PictureData flushfile } exec\n";
    std::vector<uint8_t> out = Bytes(s);
    const std::vector<uint8_t> head = Stream_.Head();
    AppendAscii85Lines(head.data(), head.size(), out);
    return out;
  }

  // The band's piece of the stream, a whole number of 4-byte groups, as
  // ASCII85 lines of its own.
  void EncodeBand(const uint8_t* pixels, int rows, bool last, EncodedBand& band) const override {
    Stream_.Compress(pixels, rows, last, band, band.Scratch);
    band.Bytes.clear();
    AppendAscii85Lines(band.Scratch.data(), band.Scratch.size(), band.Bytes);
  }

  bool TakesRows() const override { return true; }
  void TakeRow(const uint8_t* pixels, int row, EncodedBand& band) const override {
    Stream_.PackRow(pixels, row, band.Raw);
  }

  void Account(EncodedBand& band) override { Stream_.Add(band); }

  std::vector<uint8_t> Trailer() override {
    std::vector<uint8_t> out;
    const std::array<uint8_t, 4> check = Stream_.Tail();
    AppendAscii85Lines(check.data(), check.size(), out);
    std::string s = "~>\ngrestore\n";
    const double pageH = Plan_.PageHeightPt;
    if (Plan_.HasGuides) {
      const std::string y = Num(pageH - Plan_.GuideCentreYPt), r = Num(Plan_.GuideRadiusPt);
      s += "0 setgray\n";
      for (double x : {Plan_.GuideLeftXPt, Plan_.GuideRightXPt})
        s += "newpath " + Num(x) + " " + y + " " + r + " 0 360 arc closepath fill\n";
    }
    if (Plan_.HasCaption && !Title_.empty()) {
      const std::string size = Num(Plan_.CaptionSizePt), maxw = Num(Plan_.CaptionMaxWidthPt);
      s += "/ParallaxorCaption /Helvetica findfont dup length dict begin\n"
           "  { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
           "  /Encoding ISOLatin1Encoding def currentdict end definefont pop\n";
      s += "/Caption " + StringLiteral(CaptionLatin1(Title_, MaxString)) + " def\n";
      s += "/ParallaxorCaption findfont " + size + " scalefont setfont\n";
      // Too wide for the page: a smaller size that fits.
      s += "Caption stringwidth pop dup " + maxw + " gt { " + maxw + " exch div " + size +
           " mul /ParallaxorCaption findfont exch scalefont setfont } { pop } ifelse\n";
      s += "0 setgray " + Num(Plan_.CaptionCentreXPt) + " Caption stringwidth pop 2 div sub " +
           Num(pageH - Plan_.CaptionBaselinePt) + " moveto Caption show\n";
    }
    s += "restore\nshowpage\n%%Trailer\n%%EOF\n";
    out.insert(out.end(), s.begin(), s.end());
    return out;
  }

 private:
  RasterInfo Info_;
  PagePlan Plan_;
  std::string Title_;
  BandStream Stream_;
};

}  // namespace

std::unique_ptr<RasterEncoder> MakePostScriptPageEncoder(const RasterInfo& info, const PagePlan& plan,
                                                         const std::string& title) {
  return std::make_unique<PostScriptPageEncoder>(info, plan, title);
}

}  // namespace px::stereo::pages
