// The random source and the dot row of the random-dot synthesis: a strip of
// random dots starts every row, and every later dot repeats a dot one
// separation to its left.
#pragma once

#include <array>
#include <cstdint>
#include <tuple>

#include "program/program.h"

namespace px {

// Advances RandomSeed once (seed * 134775813 + 1) and returns the seed's
// high word modulo n, or 0 when n is 0.
inline uint16_t RandomBelow(Program& p, uint16_t n) {
  uint32_t& seed = p.Synth.RandomSeed;
  seed = seed * 134775813u + 1u;
  if (n == 0) return 0;
  return static_cast<uint16_t>((seed >> 16) % n);
}

// Fills DotRow positions 0..StripWidth + extra with random dots (Density of
// 256 set, or fair coin tosses while LastKey is "G") and sets DotPos to
// StripWidth. Costs 1 + 2 x (StripWidth + extra + 1) draws.
void FillRandomStrip(Program& p, int16_t extra);

// The dot rule of a single-image row, for the white/black view and the
// PostScript rows alike: row[dotPos] := row[dotPos - (stripWidth - shift)];
// dotPos += 1. Inline, with the position in the caller's local, because it
// runs once per dot. A copy whose target or source lies outside the row is
// skipped; the position moves on all the same.
inline void CopyDot(DotRowArray& row, int& dotPos, int stripWidth, int shift) {
  constexpr unsigned size = std::tuple_size_v<DotRowArray>;
  const int from = dotPos - (stripWidth - shift);
  if (static_cast<unsigned>(dotPos) < size && static_cast<unsigned>(from) < size) row[dotPos] = row[from];
  ++dotPos;
}

}  // namespace px
