// The viewing geometry of a single-image stereogram: how far apart the two
// picture points that show one surface point lie, and how fast the rays from
// that point to the eyes rise, both per quantised depth level so that the
// row builder's inner loops use integers only.
#pragma once

#include <cstdint>
#include <vector>

namespace px::stereo {

// Depth is quantised to this many levels: 0 is the far plane, DepthLevels - 1
// the near plane. Far more levels than separations at any print resolution.
inline constexpr int DepthLevels = 4096;
inline constexpr int MaxLevel = DepthLevels - 1;

// Fixed-point scale of the ray heights, in fractions of a depth level.
inline constexpr int RayScale = 4096;

struct Geometry {
  double Dpi = 300;         // device dots per inch across the picture
  double EyeInches = 2.5;   // distance between the viewer's eyes
  double Mu = 1.0 / 3.0;    // depth of the near plane as a fraction of the viewing distance
};

// Eye separation in dots.
double EyeDots(const Geometry& g);

// Distance between the two picture points of a surface point at depth z
// (0 far, 1 near), in dots, unrounded: (1 - mu z) / (2 - mu z) x E.
double Separation(const Geometry& g, double z);

// Whole-dot separations of the far and near planes, and the number of
// distinct separations between them (the depth planes a viewer can tell apart).
int FarSeparation(const Geometry& g);
int NearSeparation(const Geometry& g);
int DepthPlanes(const Geometry& g);

// Horizontal disparity, in dots, of a surface point at depth z between the
// two eye images of an anaglyph. The middle of the depth range lies on the
// paper: deeper points are shifted apart (positive: the left eye's image to
// the left), nearer ones across (negative). A point b behind the paper, seen
// from D in front of it, projects E b / (D + b) apart; with the near plane
// mu D in front of the far plane, b = (1/2 - z) mu D.
double AnaglyphDisparity(const Geometry& g, double z);

// Integer tables per depth level for the row builder.
struct DepthTables {
  std::vector<int32_t> Sep;       // whole-dot separation
  std::vector<int32_t> RayStep;   // rise of the eye rays per dot sideways, in level / RayScale units
  int32_t SlowestStep = 0;        // the smallest RayStep (rays from the near plane rise slowest)
  int Reach = 0;                  // most dots sideways a ray rising at SlowestStep travels below the near plane
  int FarSep = 0;                 // Sep[0], the largest separation
};

DepthTables MakeTables(const Geometry& g);

}  // namespace px::stereo
