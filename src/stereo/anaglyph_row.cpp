#include "stereo/anaglyph_row.h"
#include "stereo/pattern_row.h"

#include <algorithm>
#include <cmath>

namespace px::stereo {

AnaglyphRow::AnaglyphRow(const Geometry& g, int width, const Pattern& dots) : Width_(width), NewDots_(dots) {
  Shift_[0].resize(DepthLevels);
  Shift_[1].resize(DepthLevels);
  for (int level = 0; level < DepthLevels; ++level) {
    const int32_t d = static_cast<int32_t>(std::lround(AnaglyphDisparity(g, static_cast<double>(level) / MaxLevel)));
    Shift_[0][level] = -(d >> 1);
    Shift_[1][level] = d - (d >> 1);
    Margin_ = std::max(Margin_, std::abs(d) + 1);
  }
  Levels_.assign(static_cast<std::size_t>(width), 0);
  Dots_.resize(static_cast<std::size_t>(width) + 2 * Margin_);
  Nearest_.resize(static_cast<std::size_t>(width));
}

// The point of column x at depth level drawn where the eye sees it, unless
// a nearer point is there already.
inline void AnaglyphRow::Put(int x, int level, const int32_t* shift, const uint32_t* dots, uint32_t* image) {
  const int at = x + shift[level];
  if (static_cast<unsigned>(at) >= static_cast<unsigned>(Width_) || level < Nearest_[at]) return;
  Nearest_[at] = level;
  image[at] = dots[x + Margin_];
}

// eye 0 is the left: a point of column x with disparity d is drawn at
// x - floor(d / 2) in the left image and d further right in the right one.
// Beyond the row's ends the surface goes on at the depth of the end column.
void AnaglyphRow::Project(int eye, const uint32_t* dots, uint32_t* image) {
  std::fill(Nearest_.begin(), Nearest_.end(), -1);
  const int32_t* shift = Shift_[eye].data();
  const uint16_t* levels = Levels_.data();
  for (int x = -Margin_; x < 0; ++x) Put(x, levels[0], shift, dots, image);
  for (int x = 0; x < Width_; ++x) Put(x, levels[x], shift, dots, image);
  for (int x = Width_; x < Width_ + Margin_; ++x) Put(x, levels[Width_ - 1], shift, dots, image);
}

void AnaglyphRow::Build(const Pattern& dots, RowRandom& rng, uint32_t* left, uint32_t* right) {
  PatternRow(dots, 0, static_cast<int>(Dots_.size()), rng, Dots_.data());
  for (int eye = 0; eye < 2; ++eye) {
    uint32_t* image = eye == 0 ? left : right;
    Project(eye, Dots_.data(), image);
    // What no surface point reaches in this eye was hidden from the other:
    // new dots.
    for (int x = 0; x < Width_; ++x)
      if (Nearest_[x] < 0) image[x] = NewDots_.Draw(rng);
  }
}

}  // namespace px::stereo
