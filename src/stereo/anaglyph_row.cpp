#include "stereo/anaglyph_row.h"
#include "stereo/pattern_row.h"

#include <algorithm>
#include <cmath>

namespace px::stereo {

AnaglyphRow::AnaglyphRow(const Geometry& g, int width) : Width_(width) {
  Disparity_.resize(DepthLevels);
  for (int level = 0; level < DepthLevels; ++level) {
    Disparity_[level] = static_cast<int32_t>(std::lround(AnaglyphDisparity(g, static_cast<double>(level) / MaxLevel)));
    Margin_ = std::max(Margin_, std::abs(Disparity_[level]) + 1);
  }
  Levels_.assign(static_cast<std::size_t>(width), 0);
  Dots_.resize(static_cast<std::size_t>(width) + 2 * Margin_);
  Nearest_.resize(static_cast<std::size_t>(width));
}

// eye 0 is the left: a point of column x with disparity d is drawn at
// x - floor(d / 2) in the left image and d further right in the right one.
// Beyond the row's ends the surface goes on at the depth of the end column.
void AnaglyphRow::Project(int eye, const uint32_t* dots, uint32_t* image) {
  std::fill(Nearest_.begin(), Nearest_.end(), -1);
  for (int x = -Margin_; x < Width_ + Margin_; ++x) {
    const int level = Levels_[std::clamp(x, 0, Width_ - 1)];
    const int d = Disparity_[level];
    const int at = x - (d >> 1) + (eye == 0 ? 0 : d);
    if (at < 0 || at >= Width_ || level < Nearest_[at]) continue;
    Nearest_[at] = level;
    image[at] = dots[x + Margin_];
  }
}

void AnaglyphRow::Build(const Pattern& dots, RowRandom& rng, uint32_t* left, uint32_t* right) {
  PatternRow(dots, 0, static_cast<int>(Dots_.size()), rng, Dots_.data());
  for (int eye = 0; eye < 2; ++eye) {
    uint32_t* image = eye == 0 ? left : right;
    Project(eye, Dots_.data(), image);
    // What no surface point reaches in this eye was hidden from the other:
    // new dots.
    for (int x = 0; x < Width_; ++x)
      if (Nearest_[x] < 0) PatternRow(dots, 0, 1, rng, image + x);
  }
}

}  // namespace px::stereo
