/*
 * Turns the viewing geometry into distances in dots. The formulas work in doubles from EyeDots;
 * MakeTables evaluates them once per depth level and rounds to integers.
 */
#include "stereo/geometry.h"

#include <algorithm>
#include <cmath>

namespace px::stereo {

double EyeDots(const Geometry& g) { return g.EyeInches * g.Dpi; }

double Separation(const Geometry& g, double z) { return (1 - g.Mu * z) / (2 - g.Mu * z) * EyeDots(g); }

int FarSeparation(const Geometry& g) { return static_cast<int>(std::lround(Separation(g, 0))); }

int NearSeparation(const Geometry& g) { return static_cast<int>(std::lround(Separation(g, 1))); }

// Both ends count: the default geometry gives 375 - 300 + 1 = 76.
int DepthPlanes(const Geometry& g) { return FarSeparation(g) - NearSeparation(g) + 1; }

double AnaglyphDisparity(const Geometry& g, double z) {
  // Viewing distance cancels out, so b is a fraction of it. By default z = 0 gives about +107
  // dots, z = 1 gives -150.
  const double b = (0.5 - z) * g.Mu;
  return EyeDots(g) * b / (1 + b);
}

DepthTables MakeTables(const Geometry& g) {
  DepthTables t;
  t.Sep.resize(DepthLevels);
  t.RayStep.resize(DepthLevels);
  const double e = EyeDots(g);
  for (int level = 0; level < DepthLevels; ++level) {
    const double z = static_cast<double>(level) / MaxLevel;
    t.Sep[level] = static_cast<int32_t>(std::lround(Separation(g, z)));
    // A ray from depth z towards either eye is, t dots sideways, at depth
    // z + 2 (2 - mu z) t / (mu E).
    const double rise = 2 * (2 - g.Mu * z) / (g.Mu * e);
    // At least 1, since Reach divides by the smallest step.
    const double step = std::max(1.0, std::round(rise * MaxLevel * RayScale));
    // Capped at the whole depth range in one dot, 4095 x 4096, which fits int32_t.
    t.RayStep[level] = static_cast<int32_t>(std::min(step, static_cast<double>(MaxLevel) * RayScale));
  }
  t.SlowestStep = *std::min_element(t.RayStep.begin(), t.RayStep.end());
  t.Reach = static_cast<int>(std::ceil(static_cast<double>(MaxLevel) * RayScale / t.SlowestStep));
  t.FarSep = t.Sep[0];
  return t;
}

}  // namespace px::stereo
