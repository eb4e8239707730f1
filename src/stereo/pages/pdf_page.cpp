// The file is written front to back in one pass: everything but the image's
// data is known before the first band (the page's content, the font, the
// document information), the image's length is an object of its own after
// the image, and the cross-reference table at the end lists the offsets
// counted on the way.
#include "stereo/pages/pdf_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "stereo/band_stream.h"
#include "stereo/pages/caption_text.h"
#include "stereo/pages/helvetica_widths.h"
#include "stereo/pages/page_text.h"

namespace px::stereo::pages {
namespace {

// The objects, in the order they are written.
enum Object { Catalog = 1, Pages, Page, Contents, Font, Info, Image, ImageLength, Objects };

// A PDF string holds at most 32767 bytes.
constexpr std::size_t MaxString = 32767;

// Where the four Bezier curves of a circle put their control points.
constexpr double CircleKappa = 0.5522847498307936;

std::string HexString(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s = "<";
  for (unsigned char c : bytes) {
    s.push_back(digits[c >> 4]);
    s.push_back(digits[c & 15]);
  }
  return s + ">";
}

// Coordinates to six places: enough for a page many metres across.
std::string N(double v) { return Num(v, 6); }

class PdfPageEncoder : public RasterEncoder {
 public:
  PdfPageEncoder(const RasterInfo& info, const PagePlan& plan, const std::string& title)
      : Info_(info), Plan_(plan), Title_(title), Stream_(info) {
    // A page larger than a reader takes is measured in whole multiples of
    // the point.
    const double side = std::max(plan.PageWidthPt, plan.PageHeightPt);
    Unit_ = side > PdfMaxPageUnits ? std::ceil(side / PdfMaxPageUnits) : 1;
  }

  std::vector<uint8_t> Header() override {
    const bool bigUnit = Unit_ > 1;
    // A comment of bytes beyond ASCII tells a transfer program it is binary.
    Out_ = std::string(bigUnit ? "%PDF-1.6" : "%PDF-1.4") + "\n%\xE2\xE3\xCF\xD3\n";
    Begin(Catalog);
    Out_ += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    Begin(Pages);
    Out_ += "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n";
    Begin(Page);
    Out_ += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + N(Plan_.PageWidthPt / Unit_) + " " +
            N(Plan_.PageHeightPt / Unit_) + "]" + (bigUnit ? " /UserUnit " + N(Unit_) : "") +
            "\n   /Resources << /XObject << /Picture 7 0 R >> /Font << /Caption 5 0 R >> >> /Contents 4 0 R >>\n"
            "endobj\n";
    const std::string content = Content();
    Begin(Contents);
    Out_ += "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream\nendobj\n";
    Begin(Font);
    Out_ += "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n";
    Begin(Info);
    Out_ += "<< /Creator (rlekit \\(Parallaxor\\))";
    if (!Title_.empty()) Out_ += " /Title " + HexString(CaptionUtf16(Title_, MaxString));
    Out_ += " >>\nendobj\n";
    Begin(Image);
    const std::string w = std::to_string(Info_.Width), bits = std::to_string(Stream_.BitsPerComponent());
    Out_ += "<< /Type /XObject /Subtype /Image /Width " + w + " /Height " + std::to_string(Info_.Height) +
            " /ColorSpace " + ColourSpace(Info_) + " /BitsPerComponent " + bits +
            " /Interpolate false\n   /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
            std::to_string(Stream_.Colours()) + " /BitsPerComponent " + bits + " /Columns " + w +
            " >> /Length 8 0 R >>\nstream\n";
    std::vector<uint8_t> out(Out_.begin(), Out_.end());
    const std::vector<uint8_t> head = Stream_.Head();
    out.insert(out.end(), head.begin(), head.end());
    Written_ = out.size();
    StreamLength_ = head.size();
    Out_.clear();
    return out;
  }

  void EncodeBand(const uint8_t* pixels, int rows, bool last, EncodedBand& band) const override {
    Stream_.Compress(pixels, rows, last, band, band.Bytes);
  }

  bool TakesRows() const override { return true; }
  void TakeRow(const uint8_t* pixels, int row, EncodedBand& band) const override {
    Stream_.PackRow(pixels, row, band.Raw);
  }

  void Account(EncodedBand& band) override {
    Stream_.Add(band);
    Written_ += band.Bytes.size();
    StreamLength_ += band.Bytes.size();
  }

  std::vector<uint8_t> Trailer() override {
    const std::array<uint8_t, 4> check = Stream_.Tail();
    std::vector<uint8_t> out(check.begin(), check.end());
    Written_ += check.size();
    StreamLength_ += check.size();
    Out_ = "\nendstream\nendobj\n";
    Begin(ImageLength);
    Out_ += std::to_string(StreamLength_) + "\nendobj\n";
    const std::size_t xref = Offset();
    Out_ += "xref\n0 " + std::to_string(Objects) + "\n0000000000 65535 f \n";
    for (int i = 1; i < Objects; ++i) {
      char entry[32];
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", Offsets_[i]);
      Out_ += entry;
    }
    Out_ += "trailer\n<< /Size " + std::to_string(Objects) + " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    out.insert(out.end(), Out_.begin(), Out_.end());
    return out;
  }

 private:
  std::size_t Offset() const { return Written_ + Out_.size(); }

  void Begin(Object o) {
    Offsets_[o] = Offset();
    Out_ += std::to_string(static_cast<int>(o)) + " 0 obj\n";
  }

  // The page's drawing, in points from the bottom-left corner (scaled to
  // the page's unit first): the picture, the marks, the caption.
  std::string Content() const {
    const double h = Plan_.PageHeightPt;
    std::string s;
    if (Unit_ > 1) s += N(1 / Unit_) + " 0 0 " + N(1 / Unit_) + " 0 0 cm\n";
    s += "q " + N(Plan_.PictureWidthPt) + " 0 0 " + N(Plan_.PictureHeightPt) + " " + N(Plan_.PictureLeftPt) + " " +
         N(h - Plan_.PictureTopPt - Plan_.PictureHeightPt) + " cm /Picture Do Q\n";
    if (Plan_.HasGuides) {
      s += "0 g\n";
      const double r = Plan_.GuideRadiusPt, k = CircleKappa * r, y = h - Plan_.GuideCentreYPt;
      for (double x : {Plan_.GuideLeftXPt, Plan_.GuideRightXPt}) {
        auto pt = [](double px, double py) { return N(px) + " " + N(py) + " "; };
        s += pt(x + r, y) + "m\n";
        s += pt(x + r, y + k) + pt(x + k, y + r) + pt(x, y + r) + "c\n";
        s += pt(x - k, y + r) + pt(x - r, y + k) + pt(x - r, y) + "c\n";
        s += pt(x - r, y - k) + pt(x - k, y - r) + pt(x, y - r) + "c\n";
        s += pt(x + k, y - r) + pt(x + r, y - k) + pt(x + r, y) + "c h\n";
      }
      s += "f\n";
    }
    if (Plan_.HasCaption && !Title_.empty()) {
      // Latin-1 is WinAnsi for every character it has.
      const std::string text = CaptionLatin1(Title_, MaxString);
      double size = Plan_.CaptionSizePt, units = 0;
      for (unsigned char c : text) units += HelveticaLatin1Widths[c];
      double width = units * size / 1000;
      if (width > Plan_.CaptionMaxWidthPt && width > 0) {
        size *= Plan_.CaptionMaxWidthPt / width;
        width = Plan_.CaptionMaxWidthPt;
      }
      s += "BT 0 g /Caption " + N(size) + " Tf " + N(Plan_.CaptionCentreXPt - width / 2) + " " +
           N(h - Plan_.CaptionBaselinePt) + " Td\n" + StringLiteral(text) + " Tj ET\n";
    }
    return s;
  }

  RasterInfo Info_;
  PagePlan Plan_;
  std::string Title_;
  BandStream Stream_;
  double Unit_ = 1;              // points in one unit of the page
  std::string Out_;              // the piece being made
  std::size_t Written_ = 0;      // bytes before it
  std::size_t StreamLength_ = 0; // bytes of the image's data
  std::size_t Offsets_[Objects] = {};
};

}  // namespace

std::unique_ptr<RasterEncoder> MakePdfPageEncoder(const RasterInfo& info, const PagePlan& plan,
                                                  const std::string& title) {
  return std::make_unique<PdfPageEncoder>(info, plan, title);
}

}  // namespace px::stereo::pages
