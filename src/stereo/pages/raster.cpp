/*
 * Sizes a new pixel buffer and tests an existing one by the same Stride() times height formula, so
 * both agree on length.
 */
#include "stereo/pages/raster.h"

namespace px::stereo::pages {

Raster MakeRaster(int width, int height, double dpi, PixelFormat format) {
  Raster r;
  r.Width = width;
  r.Height = height;
  r.Dpi = dpi;
  r.Format = format;
  // Stride() reads Width and Format, so both must be set before this.
  r.Pixels.assign(r.Stride() * static_cast<std::size_t>(height > 0 ? height : 0), 0);
  return r;
}

bool CheckRaster(const Raster& picture, std::string& error) {
  if (picture.Width < 1 || picture.Height < 1) {
    error = "the picture has no pixels";
    return false;
  }
  // Height is positive here, so the cast cannot wrap.
  if (picture.Pixels.size() != picture.Stride() * static_cast<std::size_t>(picture.Height)) {
    error = "the picture's pixels do not match its size";
    return false;
  }
  return true;
}

}  // namespace px::stereo::pages
