#include "imaging/random_dots.h"

namespace px {
namespace {

constexpr uint32_t SeedFactor = 134775813u;
constexpr uint8_t CoinTossKey = 71;  // capital "G"

}  // namespace

uint16_t RandomBelow(Program& p, uint16_t n) {
  uint32_t& seed = p.Synth.RandomSeed;
  seed = seed * SeedFactor + 1u;
  if (n == 0) return 0;
  return static_cast<uint16_t>((seed >> 16) % n);
}

void FillRandomStrip(Program& p, int16_t extra) {
  SynthState& s = p.Synth;
  // The time-bounded draw only moves the seed on; its result is dropped,
  // so the sequence never depends on the clock.
  (void)RandomBelow(p, p.M.Time().Hundredths);
  const int last = s.StripWidth + extra;
  const bool coin = p.Keys.LastKey == CoinTossKey;
  const uint8_t density = p.App.Density;
  for (int pos = 0; pos <= last; ++pos) {
    (void)RandomBelow(p, 13);
    uint8_t dot;
    if (coin)
      dot = static_cast<uint8_t>(RandomBelow(p, 2));
    else
      dot = RandomBelow(p, 256) < density ? 1 : 0;
    // A strip wider than the row still makes all its draws.
    if (pos < static_cast<int>(s.DotRow.size())) s.DotRow[pos] = dot;
  }
  s.DotPos = s.StripWidth;
}

void CopyDot(Program& p, int16_t shift) {
  SynthState& s = p.Synth;
  const int to = s.DotPos;
  const int from = to - (s.StripWidth - shift);
  const int size = static_cast<int>(s.DotRow.size());
  if (to >= 0 && to < size && from >= 0 && from < size) s.DotRow[to] = s.DotRow[from];
  ++s.DotPos;
}

}  // namespace px
