// The random source and the dot row of the random-dot synthesis: a strip of
// random dots starts every row, and every later dot repeats a dot one
// separation to its left.
#pragma once

#include <cstdint>
#include <tuple>

#include "app/program.h"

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

// DotRow[DotPos] := DotRow[DotPos - (StripWidth - shift)]; DotPos += 1.
// Inline: it runs once per dot. Positions outside the row are not touched.
inline void CopyDot(Program& p, int16_t shift) {
  SynthState& s = p.Synth;
  const int to = s.DotPos;
  const int from = to - (s.StripWidth - shift);
  constexpr int size = static_cast<int>(std::tuple_size_v<decltype(s.DotRow)>);
  if (static_cast<unsigned>(to) < size && static_cast<unsigned>(from) < size) s.DotRow[to] = s.DotRow[from];
  ++s.DotPos;
}

}  // namespace px
