// Depth from words: a text laid out by Pango (shaping, font fallback through
// fontconfig, right-to-left scripts), fitted into the picture, the letters
// standing out of the far plane.
#pragma once

#include <string>

#include "scenes/depth_image.h"

namespace px::scenes {

// A bold sans from fonts-dejavu-core, which the build and the package depend on.
inline constexpr const char* DefaultFont = "DejaVu Sans Bold";

struct TextSettings {
  std::string Text;                 // UTF-8; "\n" starts a new line
  std::string Font = DefaultFont;   // a Pango font description; a size in it is ignored
  int Width = 0;                    // the picture, in dots
  int Height = 0;
  int Margin = 0;                   // dots kept free on every side
  double Depth = 1.0;               // the letters' face: 0 far .. 1 near
  double BevelDots = 0;             // > 0: edges rounded over this many dots; 0: hard edges
};

struct TextDepth {
  DepthImage Depth;
  std::string FamilyUsed;  // the family fontconfig really chose for the description
  // Where the layout was drawn: its font size in pixels and the picture
  // position of the layout's top-left corner (for checking against Pango).
  double FontPixels = 0;
  double OriginX = 0;
  double OriginY = 0;
};

// Lays the text out and draws its depth. The ink of the text is centred and
// as large as fits inside the margin, keeping the letters' proportions.
// False with a one-line message for an empty text (blanks only included), a
// picture with no room inside the margin, a bad depth or bevel, or a font
// description Pango cannot read.
bool RenderText(const TextSettings& settings, TextDepth& out, std::string& error);

}  // namespace px::scenes
