// The random source and the dot row of the random-dot synthesis: a strip of
// random dots starts every row, and every later dot repeats a dot one
// separation to its left.
#pragma once

#include <algorithm>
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
// PostScript rows alike: count times CopyDot, that is for k = 0, 1, ...
// DotRow[DotPos] := DotRow[DotPos - (StripWidth - shiftOf(k))]; DotPos += 1.
// A copy whose target or source lies outside the row is not made (DotPos
// moves on all the same). Inline, with the positions in locals and the
// target's bounds taken once for the whole run, because it runs once per
// dot.
template <typename ShiftOf>
inline void CopyDots(SynthState& s, int count, ShiftOf shiftOf) {
  constexpr int size = static_cast<int>(std::tuple_size_v<DotRowArray>);
  uint8_t* row = s.DotRow.data();
  const int first = s.DotPos;
  const int width = s.StripWidth;
  const int begin = std::clamp(-first, 0, std::max(count, 0));
  const int end = std::clamp(size - first, begin, std::max(count, begin));
  for (int k = begin; k < end; ++k) {
    const int to = first + k;
    const int from = to - (width - shiftOf(k));
    if (static_cast<unsigned>(from) < static_cast<unsigned>(size)) row[to] = row[from];
  }
  s.DotPos = static_cast<int16_t>(first + std::max(count, 0));
}

// CopyDots with the shift of dot k taken from samples[k / 2], as the
// PostScript rows take it: a pair of dots shares one sample, so the loop
// goes two dots a step, each copy made in order as CopyDots makes it.
inline void CopyDotPairs(SynthState& s, int count, const uint8_t* samples) {
  constexpr int size = static_cast<int>(std::tuple_size_v<DotRowArray>);
  const int first = s.DotPos;
  const int begin = std::clamp(-first, 0, std::max(count, 0));
  const int end = std::clamp(size - first, begin, std::max(count, begin));
  if (begin % 2 != 0) {
    CopyDots(s, count, [&](int k) { return samples[static_cast<unsigned>(k) / 2]; });
    return;
  }
  uint8_t* row = s.DotRow.data();
  const int width = s.StripWidth;
  int k = begin;
  for (; k + 1 < end; k += 2) {
    const int to = first + k;
    const int from = to - (width - samples[k / 2]);
    if (static_cast<unsigned>(from) < static_cast<unsigned>(size)) row[to] = row[from];
    if (static_cast<unsigned>(from + 1) < static_cast<unsigned>(size)) row[to + 1] = row[from + 1];
  }
  if (k < end) {
    const int to = first + k;
    const int from = to - (width - samples[k / 2]);
    if (static_cast<unsigned>(from) < static_cast<unsigned>(size)) row[to] = row[from];
  }
  s.DotPos = static_cast<int16_t>(first + std::max(count, 0));
}

}  // namespace px
