// A stereogram onto a printable page: the picture collected from the
// generator's bands, its size on a sheet, and the page's layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parallaxor-stereogram/job.h"
#include "stereo/pages/page_layout.h"
#include "stereo/pages/raster.h"
#include "stereo/raster_encoder.h"

namespace px::stereogram_tool {

// The page's layout for the job: a half-inch margin, which printers
// leave blank; the sheet when the size is a paper's; the caption; the marks
// one far-plane separation apart.
stereo::pages::PageLayout PageLayoutFor(const Job& job);

// The largest picture, in dots at dpi, that fits the layout's sheet inside
// the margin beside the caption and the marks.
void DotsToFillPaper(const stereo::pages::PageLayout& layout, double dpi, int& width, int& height);

// Stands in for an image writer: packs the generator's rows into a page
// raster (black and white 1 bit a dot) and takes each band's bytes, so none
// are put out. The bands arrive in order; Picture() holds the whole picture
// afterwards.
class PageRasterEncoder : public stereo::RasterEncoder {
 public:
  explicit PageRasterEncoder(const stereo::RasterInfo& info);
  std::vector<uint8_t> Header() override { return {}; }
  void EncodeBand(const uint8_t* pixels, int rows, bool last, stereo::EncodedBand& band) const override;
  void Account(stereo::EncodedBand& band) override;
  std::vector<uint8_t> Trailer() override { return {}; }
  const stereo::pages::Raster& Picture() const { return Picture_; }

 private:
  stereo::RasterInfo Info_;
  stereo::pages::Raster Picture_;
};

// The page file's bytes (PDF or PostScript by kind). False with a reason.
bool MakePage(OutputKind kind, const stereo::pages::Raster& picture, const stereo::pages::PageLayout& layout,
              std::vector<uint8_t>& bytes, std::string& error);

}  // namespace px::stereogram_tool
