#include "stereo/pattern.h"
#include "stereo/pattern_row.h"

#include <algorithm>
#include <cmath>

namespace px::stereo {
namespace {

// A number in 0 .. n - 1 from 32 random bits, without the bias of a modulo.
uint32_t Below(RowRandom& rng, uint32_t n) { return RandomPatternRow::Below(rng.Next(), n); }

// The greys a pattern of so many levels draws from, evenly spread.
std::vector<uint32_t> GreyLevels(int levels) {
  const uint32_t top = static_cast<uint32_t>(levels - 1);
  std::vector<uint32_t> greys;
  for (uint32_t k = 0; k <= top; ++k) greys.push_back(GreyColour(static_cast<uint8_t>((k * 255 + top / 2) / top)));
  return greys;
}

uint32_t FromHsv(double h, double s, double v) {
  const double c = v * s;
  const double hp = std::fmod(h * 6, 6.0);
  const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hp)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  const double m = v - c;
  const auto byte = [&](double t) { return static_cast<uint32_t>(std::lround((t + m) * 255)); };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace

std::vector<uint32_t> SpreadColours(int count) {
  std::vector<uint32_t> colours;
  for (int i = 0; i < count; ++i)
    colours.push_back(FromHsv(static_cast<double>(i) / count, 0.8, i % 2 == 0 ? 1.0 : 0.6));
  return colours;
}

void PatternRow(const Pattern& p, int y, int width, RowRandom& rng, uint32_t* values) {
  switch (p.What) {
    case Pattern::Kind::Dots: {
      // A byte a dot, eight from each word: the bytes Byte would give, one
      // at a time, and the stream left as it would leave it.
      const auto dot = [&](uint8_t b) { return b < p.Density ? 0xFFFFFFu : 0u; };
      int x = 0;
      for (; x < width && !rng.BytesUsedUp(); ++x) values[x] = dot(rng.Byte());
      for (; x + 8 <= width; x += 8) {
        const uint64_t word = rng.Next();
        for (int k = 0; k < 8; ++k) values[x + k] = dot(static_cast<uint8_t>(word >> (8 * k)));
      }
      for (; x < width; ++x) values[x] = dot(rng.Byte());
      break;
    }
    case Pattern::Kind::Grey: {
      const std::vector<uint32_t> greys = GreyLevels(p.Levels);
      const auto n = static_cast<uint32_t>(greys.size());
      for (int x = 0; x < width; ++x) values[x] = greys[Below(rng, n)];
      break;
    }
    case Pattern::Kind::Palette: {
      const uint32_t n = static_cast<uint32_t>(p.Colours.size());
      for (int x = 0; x < width; ++x) values[x] = p.Colours[Below(rng, n)];
      break;
    }
    case Pattern::Kind::Texture: {
      const ColourTexture& t = *p.Texture;
      const uint32_t* row = t.Rgb.data() + static_cast<std::size_t>(y % t.Height) * t.Width;
      // The tile's row again and again, a whole copy at a time.
      for (int x = 0; x < width; x += t.Width)
        std::copy_n(row, std::min(t.Width, width - x), values + x);
      break;
    }
  }
}

RandomPatternRow::RandomPatternRow(const Pattern& p) : What_(p.What), Density_(p.Density) {
  if (p.What == Pattern::Kind::Grey) Values_ = GreyLevels(p.Levels);
  if (p.What == Pattern::Kind::Palette) Values_ = p.Colours;
  Count_ = static_cast<uint32_t>(std::max<std::size_t>(Values_.size(), 1));
  if (Values_.empty()) Values_.push_back(0);
}

}  // namespace px::stereo
