// Changes to a whole depth picture: blur, levels, inversion.
#pragma once

#include <string>

#include "scenes/depth_image.h"

namespace px::scenes {

// A Gaussian blur reaching radius dots each way (the standard deviation is a
// third of it), rows then columns. Outside the picture the edge level
// continues, so edges neither darken nor brighten. Radius below 0.5 changes
// nothing.
void GaussianBlur(DepthImage& image, double radius);

// Levels LOW:HIGH[:GAMMA] in depth fractions: LOW and below go to the far
// plane, HIGH and above to the near plane, between them t = (v - LOW) /
// (HIGH - LOW) becomes t^(1/GAMMA) (a GAMMA above 1 brings the middle
// nearer). Auto stretches the picture's own range to the whole range.
struct Levels {
  bool Auto = false;
  double Low = 0;
  double High = 1;
  double Gamma = 1;
};

// Reads "LOW:HIGH", "LOW:HIGH:GAMMA" or "auto"; 0 <= LOW < HIGH <= 1, GAMMA > 0.
bool ParseLevels(const std::string& text, Levels& levels, std::string& error);

// A picture of one level only is left as it is by Auto.
void ApplyLevels(DepthImage& image, const Levels& levels);

// Near becomes far and far near.
void Invert(DepthImage& image);

}  // namespace px::scenes
