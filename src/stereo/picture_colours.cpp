#include "stereo/picture_colours.h"

#include <algorithm>

namespace px::stereo {
namespace {

// A 1, 2 or 4-bit palette is smaller than 8-bit grey; an 8-bit one is not.
constexpr std::size_t MostGreys = 16;

// The grey levels a dots or grey pattern draws, as PatternRow makes them.
std::vector<int> PatternGreys(const Pattern& p) {
  if (p.What == Pattern::Kind::Dots) return {0, 255};
  std::vector<int> greys;
  const int top = p.Levels - 1;
  for (int k = 0; k <= top; ++k) greys.push_back((k * 255 + top / 2) / top);
  return greys;
}

// The means of n of the greys, rounded as the filter rounds them: the sums
// that n draws can reach, each divided by n.
std::vector<int> MeanGreys(const std::vector<int>& greys, int n) {
  std::vector<bool> reach(1, true);
  for (int k = 0; k < n; ++k) {
    std::vector<bool> next(reach.size() + 255, false);
    for (std::size_t s = 0; s < reach.size(); ++s)
      if (reach[s])
        for (int g : greys) next[s + static_cast<std::size_t>(g)] = true;
    reach.swap(next);
  }
  std::vector<int> means;
  for (std::size_t s = 0; s < reach.size(); ++s)
    if (reach[s]) means.push_back((static_cast<int>(s) + n / 2) / n);
  means.erase(std::unique(means.begin(), means.end()), means.end());
  return means;
}

PictureColours GreyPalette(const std::vector<int>& greys) {
  PictureColours c;
  if (greys.size() > MostGreys) return c;
  for (std::size_t i = 0; i < greys.size(); ++i) {
    c.Palette.push_back(GreyColour(static_cast<uint8_t>(greys[i])));
    c.GreyIndex[static_cast<std::size_t>(greys[i])] = static_cast<uint8_t>(i);
  }
  return c;
}

}  // namespace

PictureColours ColoursOf(const StereogramSettings& s) {
  PictureColours c;
  const Pattern& p = s.Dots;
  if (s.ColourOutput || p.What == Pattern::Kind::Texture) return c;
  if (s.Glasses != Anaglyph::None) {
    if (p.IsColour()) return c;
    const std::vector<int> greys = PatternGreys(p);
    const std::size_t n = greys.size();
    if (n * n > 256) return c;
    const bool green = s.Glasses != Anaglyph::RedBlue, blue = s.Glasses != Anaglyph::RedGreen;
    for (std::size_t i = 0; i < n; ++i) {
      c.GreyIndex[static_cast<std::size_t>(greys[i])] = static_cast<uint8_t>(i);
      for (std::size_t j = 0; j < n; ++j) {
        const auto l = static_cast<uint32_t>(greys[i]), r = static_cast<uint32_t>(greys[j]);
        c.Palette.push_back(l << 16 | (green ? r << 8 : 0) | (blue ? r : 0));
      }
    }
    c.EyeLevels = static_cast<int>(n);
    return c;
  }
  if (p.What == Pattern::Kind::Palette) {
    if (s.Oversample > 1) return c;
    c.Palette = p.Colours;
    // The guides' strip is black and white.
    if (s.Guides)
      for (uint32_t v : {0u, 0xFFFFFFu})
        if (std::find(c.Palette.begin(), c.Palette.end(), v) == c.Palette.end()) c.Palette.push_back(v);
    if (c.Palette.size() > 256) c.Palette.clear();
    return c;
  }
  // Plain dots are already one bit a pixel.
  if (p.What == Pattern::Kind::Dots && s.Oversample == 1) return c;
  return GreyPalette(MeanGreys(PatternGreys(p), std::max(1, s.Oversample)));
}

}  // namespace px::stereo
