// The generator's front door: every setting it cannot honour is named here,
// before a thread starts or a byte is written, so a caller gets a reason
// instead of a crash, a hang or a picture that is not what was asked.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "stereo/stereogram.h"
#include "stereo/texture_fit.h"

namespace px::stereo {
namespace {

// Streams keep six significant digits, so 0.0000001 shows as 1e-07, where std::to_string would
// give 0.000000 and hide the value being refused.
std::string Shown(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Returns an empty string when the pattern can be drawn, the convention of each check here. The
// switch looks just at the fields its kind uses: a Grey pattern with a Density of 0 passes.
std::string CheckPattern(const Pattern& p) {
  switch (p.What) {
    case Pattern::Kind::Dots:
      if (p.Density == 0) return "a density of 0 makes every dot black: it must be from 1 to 255";
      return "";
    case Pattern::Kind::Grey:
      if (p.Levels < MinColours || p.Levels > MaxColours)
        return std::to_string(p.Levels) + " grey levels: the count must be from 2 to 256";
      return "";
    case Pattern::Kind::Palette:
      if (p.Colours.size() < static_cast<std::size_t>(MinColours) || p.Colours.size() > static_cast<std::size_t>(MaxColours))
        return std::to_string(p.Colours.size()) + " colours: give 2 to 256 colours";
      for (uint32_t c : p.Colours)
        if (c > 0xFFFFFFu) return "a colour above 0xFFFFFF is not an RGB colour";
      return "";
    case Pattern::Kind::Texture: {
      const ColourTexture* t = p.Texture;
      if (!t) return "a texture pattern needs its texture";
      if (t->Width < 1 || t->Height < 1) return "the texture has no pixels";
      // Both sides are known to be at least 1 here, so the casts cannot wrap a negative number,
      // and the product is taken in size_t rather than int.
      if (t->Rgb.size() != static_cast<std::size_t>(t->Width) * static_cast<std::size_t>(t->Height))
        return "the texture's pixels do not match its size of " + std::to_string(t->Width) + " x " +
               std::to_string(t->Height);
      return "";
    }
  }
  // Reached when What holds a value that is none of the cases above.
  return "unknown pattern";
}

std::string CheckDepthMap(const DepthMap& map) {
  if (map.Width < 1 || map.Height < 1)
    return "the depth map is " + std::to_string(map.Width) + " x " + std::to_string(map.Height) + ": it has no samples";
  // The scan for the highest sample reads one of the two vectors, picked by Narrow(), so samples
  // in the other would go unchecked.
  if (map.Narrow() && !map.Z.empty()) return "the depth map holds samples of two widths";
  if (map.Samples() != static_cast<std::size_t>(map.Width) * static_cast<std::size_t>(map.Height))
    return "the depth map holds " + std::to_string(map.Samples()) + " samples, not the " +
           std::to_string(map.Width) + " x " + std::to_string(map.Height) + " its size says";
  if (map.Max < 1) return "the depth map's near plane is at 0: its maximum must be at least 1";
  // The highest sample, by a loop without an early exit that the compiler
  // turns into vector code; a maximum no sample of its width can pass.
  if (map.Max < (map.Narrow() ? 255 : 65535)) {
    const auto highest = [](const auto& samples) {
      unsigned top = 0;
      for (auto z : samples) top = std::max<unsigned>(top, z);
      return top;
    };
    // For example, 8-bit samples with a Max of 200 are scanned and a 201 is refused; with a Max of
    // 255 the scan is skipped.
    if ((map.Narrow() ? highest(map.Z8) : highest(map.Z)) > map.Max)
      return "the depth map holds a value above its maximum of " + std::to_string(map.Max);
  }
  return "";
}

}  // namespace

// The order matters: DepthPlanes and FarSeparation are called only once the resolution, eye
// separation and depth are known to be in range.
std::string CheckPictureGeometry(const StereogramSettings& s) {
  const Geometry& g = s.Geo;
  // Written as a negated range so that NaN, for which every comparison is false, is refused too;
  // the two checks below do the same.
  if (!(g.Dpi >= 1 && g.Dpi <= MaxDpi)) return "a resolution of " + Shown(g.Dpi) + " DPI: it must be from 1 to 10000";
  if (!(g.EyeInches > 0 && g.EyeInches <= MaxEyeInches))
    return "an eye separation of " + Shown(g.EyeInches) + " in: it must be above 0 and at most 100 in";
  if (!(g.Mu > 0 && g.Mu < 1)) return "a depth of " + Shown(g.Mu) + ": it must lie between 0 and 1";
  const std::string shown = std::to_string(s.Width) + " x " + std::to_string(s.Height) + " dots";
  if (s.Width < 1 || s.Height < 1) return "the picture would be " + shown + ": too small";
  // Multiplied as long long: 50000 x 50000 is 2.5 billion, more than a 32-bit int holds.
  if (s.Width > MaxSide || s.Height > MaxSide ||
      static_cast<long long>(s.Width) * s.Height > MaxDots)
    return "the picture would be " + shown + ": too large (at most a billion dots, " + std::to_string(MaxSide) +
           " a side)";
  const int planes = DepthPlanes(g);
  if (planes < 2)
    return "at " + Shown(g.Dpi) + " DPI with eyes " + Shown(g.EyeInches) + " in apart the picture has " +
           std::to_string(planes) + " depth plane";
  const int far = FarSeparation(g);
  // Two linked columns this far apart must both fit in the row: with 300 dots, a separation of 299
  // leaves the pair 0 and 299, while 300 leaves none.
  if (far >= s.Width)
    return "the picture is " + std::to_string(s.Width) + " dots wide, not wider than the eye separation needs (" +
           std::to_string(far) + " dots)";
  return "";
}

// Gives the first reason found, or an empty string; RenderStereogram builds no pipeline until this
// is empty.
std::string CheckStereogram(const DepthMap& map, const StereogramSettings& s) {
  if (std::string why = CheckPictureGeometry(s); !why.empty()) return why;
  // RowPainter divides by this factor and sizes its tables of white counts by MaxOversample, and
  // WithFactor treats whatever is not 1 to 7 as 8.
  if (s.Oversample < 1 || s.Oversample > MaxOversample)
    return "oversampling " + std::to_string(s.Oversample) + ": it must be from 1 to 8";
  if (static_cast<long long>(s.Width) * s.Oversample > MaxSide * static_cast<long long>(MaxOversample))
    return "the picture is too wide to oversample";
  if (s.Threads < 1 || s.Threads > MaxThreads) return std::to_string(s.Threads) + " threads: from 1 to 1024";
  if (std::string why = CheckPattern(s.Dots); !why.empty()) return why;
  // CheckPattern has already refused a null Texture, so it can be dereferenced. The condition,
  // tile width and height match those in the pipeline's WithFittedTexture; change them together.
  if (s.Dots.What == Pattern::Kind::Texture && s.Dots.Fit != Pattern::TileFit::Own)
    if (std::string why = CheckTextureFit(*s.Dots.Texture, TileWidth(s.Dots, s.Geo), s.Height); !why.empty())
      return why;
  if (s.Glasses != Anaglyph::None) {
    if (s.Dots.IsColour()) return "an anaglyph takes black and white or grey dots, not colours or a texture";
    if (s.Oversample != 1) return "an anaglyph takes no oversampling";
    if (s.Cross) return "an anaglyph is not made for cross-eyed viewing";
    // The flag must stay on because the anaglyph path does not use it: RowPainter hands it to the
    // RowBuilder alone, which PaintAnaglyph bypasses.
    if (!s.HiddenSurface) return "an anaglyph has no hidden surfaces to keep";
    if (s.Guides) return "an anaglyph takes no guides";
  }
  // Left to the end because it may read every sample, while the checks before it mostly compare a
  // few settings.
  return CheckDepthMap(map);
}

}  // namespace px::stereo
