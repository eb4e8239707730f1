#include "parallaxor-stereogram/page_output.h"

#include <cmath>

#include "stereo/geometry.h"
#include "stereo/pages/pdf_page.h"
#include "stereo/pages/postscript_page.h"

namespace px::stereogram_tool {

namespace pages = stereo::pages;

namespace {

pages::PixelFormat PageFormat(stereo::PixelFormat f) {
  switch (f) {
    case stereo::PixelFormat::Bilevel: return pages::PixelFormat::Bilevel;
    case stereo::PixelFormat::Grey8: return pages::PixelFormat::Grey8;
    case stereo::PixelFormat::Rgb8: return pages::PixelFormat::Rgb8;
  }
  return pages::PixelFormat::Bilevel;
}

}  // namespace

pages::PageLayout PageLayoutFor(const Job& job) {
  pages::PageLayout layout;
  layout.MarginPt = 36;
  if (job.Size.OnPaper)
    layout.Paper =
        pages::PaperSize{job.Size.WidthInches * pages::PointsPerInch, job.Size.HeightInches * pages::PointsPerInch};
  layout.Title = job.Title;
  if (job.Settings.Guides) layout.GuideSeparationPx = stereo::FarSeparation(job.Settings.Geo);
  return layout;
}

void DotsToFillPaper(const pages::PageLayout& layout, double dpi, int& width, int& height) {
  const pages::PictureRoom room = pages::RoomForPicture(layout);
  // Down to whole dots, so the picture never reaches into the margin.
  width = static_cast<int>(std::floor(room.WidthPt * dpi / pages::PointsPerInch + 1e-9));
  height = static_cast<int>(std::floor(room.HeightPt * dpi / pages::PointsPerInch + 1e-9));
}

PageRasterEncoder::PageRasterEncoder(const stereo::RasterInfo& info) : Info_(info) {
  Picture_.Width = info.Width;
  Picture_.Height = info.Height;
  Picture_.Dpi = info.Dpi;
  Picture_.Format = PageFormat(info.Format);
  Picture_.Pixels.reserve(Picture_.Stride() * static_cast<std::size_t>(info.Height));
}

void PageRasterEncoder::EncodeBand(const uint8_t* pixels, int rows, bool, stereo::EncodedBand& band) const {
  const auto w = static_cast<std::size_t>(Info_.Width);
  if (Info_.Format != stereo::PixelFormat::Bilevel) {
    band.Bytes.assign(pixels, pixels + w * static_cast<std::size_t>(stereo::BytesPerPixel(Info_.Format)) *
                                           static_cast<std::size_t>(rows));
    return;
  }
  // One byte a dot (0 black, 1 white) becomes one bit, the first dot in the
  // high bit, each row to a whole byte.
  const std::size_t stride = (w + 7) / 8;
  band.Bytes.assign(stride * static_cast<std::size_t>(rows), 0);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = pixels + w * static_cast<std::size_t>(y);
    uint8_t* out = band.Bytes.data() + stride * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < w; ++x) out[x >> 3] |= static_cast<uint8_t>((in[x] & 1) << (7 - (x & 7)));
  }
}

void PageRasterEncoder::Account(stereo::EncodedBand& band) {
  Picture_.Pixels.insert(Picture_.Pixels.end(), band.Bytes.begin(), band.Bytes.end());
  band.Bytes.clear();
}

bool MakePage(OutputKind kind, const pages::Raster& picture, const pages::PageLayout& layout,
              std::vector<uint8_t>& bytes, std::string& error) {
  if (kind == OutputKind::Pdf) return pages::WritePdfPage(picture, layout, bytes, error);
  return pages::WritePostScriptPage(picture, layout, bytes, error);
}

}  // namespace px::stereogram_tool
