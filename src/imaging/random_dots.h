// The random source and the dot row of the random-dot synthesis: a strip of
// random dots starts every row, and every later dot repeats a dot one
// separation to its left.
#pragma once

#include <cstdint>

#include "app/program.h"

namespace px {

// Advances RandomSeed once (seed * 134775813 + 1) and returns the seed's
// high word modulo n, or 0 when n is 0.
uint16_t RandomBelow(Program& p, uint16_t n);

// Fills DotRow positions 0..StripWidth + extra with random dots (Density of
// 256 set, or fair coin tosses while LastKey is "G") and sets DotPos to
// StripWidth. Costs 1 + 2 x (StripWidth + extra + 1) draws.
void FillRandomStrip(Program& p, int16_t extra);

// DotRow[DotPos] := DotRow[DotPos - (StripWidth - shift)]; DotPos += 1.
void CopyDot(Program& p, int16_t shift);

}  // namespace px
