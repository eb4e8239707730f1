// One row of a single-image stereogram by the symmetric method: every column
// asks that the two picture points of its surface point, placed around it,
// share a colour, unless one eye cannot see that point; the requests are kept
// as chains in Same(), then free pixels take new dots and linked pixels copy
// their partner.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "stereo/pattern_row.h"
#include "stereo/geometry.h"
#include "stereo/row_random.h"
#include "stereo/stereogram.h"

namespace px::stereo {

// Calls f with the oversampling factor (1 to MaxOversample) as a constant,
// so that x / factor in a row's loop is a multiplication, not a division.
template <typename F>
void WithFactor(int factor, F&& f) {
  switch (factor) {
    case 1: return f(std::integral_constant<int, 1>{});
    case 2: return f(std::integral_constant<int, 2>{});
    case 3: return f(std::integral_constant<int, 3>{});
    case 4: return f(std::integral_constant<int, 4>{});
    case 5: return f(std::integral_constant<int, 5>{});
    case 6: return f(std::integral_constant<int, 6>{});
    case 7: return f(std::integral_constant<int, 7>{});
    default: return f(std::integral_constant<int, 8>{});
  }
}
static_assert(MaxOversample == 8, "WithFactor covers every oversampling factor");

class RowBuilder {
 public:
  RowBuilder(const DepthTables& tables, int width, bool hiddenSurface);

  // The row's depth levels, Width() of them, for the caller to fill. Columns
  // outside the row read as the far plane.
  uint16_t* Levels() { return Levels_.data() + Pad_; }
  int Width() const { return Width_; }

  // Builds the chains of the row from Levels(). Odd separations round their
  // half one way or the other, for the whole row, at random from rng.
  void Link(RowRandom& rng);

  // Same()[x]: the column that x must equal, x itself when it is free; links
  // always point right.
  const std::vector<int32_t>& Same() const { return Same_; }

  // Black (0) and white (1) dots from the chains, right to left: a free pixel
  // is white with probability density / 256.
  void ColourDots(uint8_t density, RowRandom& rng, uint8_t* out) const;

  // A random pattern: a free pixel x takes the pattern's value at x / factor
  // (the pattern is at the output's resolution when the row is built
  // oversampled), drawn only for the free pixels.
  void ColourPattern(const RandomPatternRow& pattern, int factor, uint32_t* out) const;
  // Black (0) and white (1) dots drawn for the output's columns (one byte
  // each in columns): a free pixel x takes column x / factor's.
  void ColourColumnDots(const uint8_t* columns, int factor, uint8_t* out) const;
  // A random pattern of palette indices (Grey or Palette) straight into a
  // row of them, at the output's resolution.
  void ColourIndices(const RandomPatternRow& pattern, uint8_t* out) const;

  // A texture, filled from the middle of the row outwards both ways: every
  // set of linked pixels takes the pattern at its member nearest the middle
  // (the right one of two as near), so the middle shows the texture as it is
  // and the shifts of raised parts spread to both sides.
  void ColourFromCentre(const uint32_t* pattern, int factor, uint32_t* out);
  // The same at the output's resolution, straight into RGB bytes.
  void ColourFromCentre(const uint32_t* pattern, uint8_t* rgb);

 private:
  bool Gentle() const;
  // Root_ and Anchor_ of the row's linked sets, for the colouring from the
  // centre.
  void AnchorSets();
  template <bool Hidden>
  void LinkColumns(int roundUp);
  void RightBounds();
  void BlockHeights();
  bool BothEyesSee(int x, int level) const;
  template <int Side>
  bool HiddenOn(int x, int level) const;

  const DepthTables& T_;
  int Width_;
  bool HiddenSurface_;
  int Pad_;
  std::vector<uint16_t> Levels_;  // padded with far-plane columns on both sides
  // How high the surface beside a column stands above the slowest rising
  // ray from it, in ray units: on the right, max over i > x of level(i) x
  // RayScale - (i - x) x SlowestStep; on the left, mirrored, filled in while
  // the row is linked. No ray from a point below the bound can be blocked on
  // that side. Each is one running maximum that sinks by SlowestStep a
  // column, so it fits 32 bits; Below marks a side with no columns.
  static constexpr int32_t Below = INT32_MIN / 2;
  std::vector<int32_t> RightRise_;
  std::vector<int32_t> LeftRise_;
  // The highest level in each block of Small (and of Big) columns of
  // Levels_: the visibility walk passes a whole block at once when it lies
  // below the ray, so its cost does not grow with the separation.
  static constexpr int Small = 64;
  static constexpr int Big = 4096;
  std::vector<uint16_t> SmallTop_;
  std::vector<uint16_t> BigTop_;
  std::vector<int32_t> Same_;
  std::vector<int32_t> Root_;      // per pixel, the rightmost pixel of its linked set
  std::vector<int32_t> Anchor_;    // per rightmost pixel, its set's member nearest the middle
};

}  // namespace px::stereo
