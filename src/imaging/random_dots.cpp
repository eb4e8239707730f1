#include "imaging/random_dots.h"

namespace px {
namespace {

constexpr uint8_t CoinTossKey = 71;  // capital "G"
constexpr uint32_t SeedFactor = 134775813u;

}  // namespace

void FillRandomStrip(Program& p, int16_t extra) {
  SynthState& s = p.Synth;
  // The time-bounded draw only moves the seed on; its result is dropped,
  // so the sequence never depends on the clock.
  (void)RandomBelow(p, p.M.Time().Hundredths);
  const int last = s.StripWidth + extra;
  const bool coin = p.Input.LastKey == CoinTossKey;
  const uint8_t density = p.App.Density;
  const int size = static_cast<int>(s.DotRow.size());
  // RandomBelow (13), then RandomBelow (2) or RandomBelow (256), per
  // position, with the seed in a local.
  uint32_t seed = s.RandomSeed;
  for (int pos = 0; pos <= last; ++pos) {
    seed = seed * SeedFactor + 1u;  // the discarded draw of 13
    seed = seed * SeedFactor + 1u;
    const uint32_t high = seed >> 16;
    const uint8_t dot = coin ? static_cast<uint8_t>(high % 2) : (high % 256 < density ? 1 : 0);
    // A strip wider than the row still makes all its draws.
    if (pos < size) s.DotRow[pos] = dot;
  }
  s.RandomSeed = seed;
  s.DotPos = s.StripWidth;
}

}  // namespace px
