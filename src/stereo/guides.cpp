#include "stereo/guides.h"

#include <algorithm>
#include <cmath>

#include "stereo/row_painter.h"

namespace px::stereo {

// The strip above the picture: white, with two black discs one far-plane
// separation apart, centred.
std::vector<uint8_t> GuidePixels(const StereogramSettings& s, const RasterInfo& raster) {
  const PixelFormat format = raster.Format;
  uint32_t black = 0, white = 0xFFFFFFu;
  if (format == PixelFormat::Indexed) {
    const auto& p = raster.Palette;
    black = static_cast<uint32_t>(std::find(p.begin(), p.end(), 0u) - p.begin());
    white = static_cast<uint32_t>(std::find(p.begin(), p.end(), 0xFFFFFFu) - p.begin());
  }
  const int rows = GuideRows(s);
  const int radius = rows / 6;
  const double half = GuideSeparation(s) / 2.0;
  const double centres[2] = {s.Width / 2.0 - half, s.Width / 2.0 + half};
  std::vector<uint8_t> pixels(static_cast<std::size_t>(s.Width) * BytesPerPixel(format) * rows);
  uint8_t* out = pixels.data();
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < s.Width; ++x) {
      bool mark = false;
      for (double c : centres) {
        const double dx = x + 0.5 - c, dy = y + 0.5 - rows / 2.0;
        mark = mark || dx * dx + dy * dy <= radius * radius;
      }
      out = StorePixel(mark ? black : white, format, out);
    }
  return pixels;
}


// A strip six mark radii high; a radius of 1/30 inch, at least 3 dots.
int GuideRows(const StereogramSettings& s) {
  if (!s.Guides) return 0;
  return 6 * std::max(3, static_cast<int>(std::lround(s.Geo.Dpi / 30)));
}

int GuideSeparation(const StereogramSettings& s) { return FarSeparation(s.Geo); }

}  // namespace px::stereo
