// One row of a random-dot anaglyph: the two eyes' images of the same
// surface dots, each point shifted by its disparity; the nearer point wins
// where two meet, and a pixel that only one eye sees past an edge gets a new
// dot of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "stereo/geometry.h"
#include "stereo/pattern.h"
#include "stereo/pattern_row.h"
#include "stereo/row_random.h"

namespace px::stereo {

class AnaglyphRow {
 public:
  // dots: the pattern every row is built with (dots or grey levels).
  AnaglyphRow(const Geometry& g, int width, const Pattern& dots);

  // The row's depth levels, for the caller to fill.
  uint16_t* Levels() { return Levels_.data(); }

  // Grey values (0..255 in the low byte) of the left and right images.
  void Build(const Pattern& dots, RowRandom& rng, uint32_t* left, uint32_t* right);

 private:
  void Project(int eye, const uint32_t* dots, uint32_t* image);
  void Put(int x, int level, const int32_t* shift, const uint32_t* dots, uint32_t* image);

  int Width_;
  int Margin_ = 0;                  // most dots a point is shifted, plus one
  std::vector<int32_t> Shift_[2];   // per depth level, where each eye draws a point, from its column
  std::vector<uint16_t> Levels_;
  std::vector<uint32_t> Dots_;      // the surface's dots, columns -Margin_ .. Width_ + Margin_ - 1
  std::vector<int32_t> Nearest_;    // per image pixel, the level of the point drawn there, -1 none
  RandomPatternRow NewDots_;        // the dots of pixels one eye alone sees
};

}  // namespace px::stereo
