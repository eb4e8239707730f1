// The options of `rlekit stereogram` turned into a request: sizes in dots
// or on paper, lengths with their units, the geometry and the dots. Pure:
// no files are touched here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "stereo/stereogram.h"

namespace px::rlekit {

// A mistake in the options, with the one-line message for the user.
struct OptionError {
  std::string Message;
};

enum class StereogramOutput { Png, Pgm, Ppm, PngToStdout, Pdf, PostScript };

// Largest picture taken: a billion dots, and no side above 200,000 dots
// (a row's working memory grows with the width).
inline constexpr long long MaxStereogramDots = 1000000000LL;
inline constexpr int MaxStereogramSide = 200000;

struct StereogramRequest {
  std::string Input;
  std::string Output;
  StereogramOutput Kind = StereogramOutput::Png;

  // The size: none (the depth image's own), in dots, or in inches.
  enum class SizeKind { FromInput, Dots, Inches } Size = SizeKind::FromInput;
  int WidthDots = 0, HeightDots = 0;
  double WidthInches = 0, HeightInches = 0;
  double Dpi = 300;
  // The size is a sheet's (--paper): on a page the picture fills the sheet
  // inside the margin, on an image it is the sheet's size.
  bool OnPaper = false;

  // Pages only: the caption line.
  std::string Title;

  stereo::Geometry Geo;  // Dpi is copied in from above
  bool Nearest = false;
  bool HiddenSurface = true;
  bool Cross = false;
  bool Invert = false;
  uint8_t Density = 125;
  stereo::Pattern Dots;       // without the texture's pixels, which are read later
  std::string Texture;        // the texture's file, when Dots is a texture
  int Oversample = 1;
  stereo::Anaglyph Glasses = stereo::Anaglyph::None;
  bool Guides = false;  // convergence marks: in a page's margin, in a strip above an image
  std::optional<uint64_t> Seed;
  int Threads = 0;  // 0: all cores
  bool Quiet = false;
};

// Throws OptionError.
StereogramRequest ParseStereogramRequest(const std::map<std::string, std::string>& values,
                                         const std::set<std::string>& flags,
                                         const std::vector<std::string>& positional);

// The output's size in dots for a depth image of mapWidth x mapHeight, with
// the checks that need it: within the limits, wide enough for the eyes, at
// least two depth planes. Throws OptionError.
void ResolveStereogramSize(const StereogramRequest& request, int mapWidth, int mapHeight, int& width,
                           int& height);

}  // namespace px::rlekit
