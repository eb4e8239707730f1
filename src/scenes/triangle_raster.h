// The exact coverage rule of the z-buffer: which pixels a triangle covers.
// Vertices are snapped once to a grid of 1/256 dot, and coverage is decided
// with integer edge functions at pixel centres, so a vertex shared by two
// triangles is the same point in both. On an edge, the top-left rule gives a
// pixel to exactly one of the two triangles that share the edge: meshes
// leave no crack and draw no pixel twice.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace px::scenes {

constexpr int SubpixelBits = 8;
constexpr int64_t SubpixelOne = int64_t{1} << SubpixelBits;

// A picture coordinate on the grid. Coordinates far outside any picture are
// clamped, which keeps the edge products inside 64 bits.
inline int64_t SnapCoordinate(double v) {
  constexpr double Limit = double(1 << 22);
  if (!(v > -Limit)) v = -Limit;  // NaN too
  if (v > Limit) v = Limit;
  return static_cast<int64_t>(std::llround(v * SubpixelOne));
}

struct SnappedPoint {
  int64_t X = 0, Y = 0;
};

// A triangle ready to scan: vertices ordered so that the area is positive,
// with its clipped pixel bounds. Empty when it has no area.
struct ScanTriangle {
  SnappedPoint P[3];
  int64_t Area2 = 0;  // twice the area, in grid units squared
  int X0 = 0, Y0 = 0, X1 = -1, Y1 = -1;  // pixels whose centres may be inside, inclusive
  int Order[3] = {0, 1, 2};  // which input vertex each P is

  bool Empty() const { return Area2 <= 0 || X1 < X0 || Y1 < Y0; }
};

// Twice the signed area of a, b, p; positive when p lies to the right of a->b
// with y pointing down the picture.
inline int64_t EdgeFunction(const SnappedPoint& a, const SnappedPoint& b, int64_t px, int64_t py) {
  return (b.X - a.X) * (py - a.Y) - (b.Y - a.Y) * (px - a.X);
}

// A pixel on the edge itself belongs to the triangle when the edge is a top
// edge (horizontal, going right) or a left edge (going up); the triangle on
// the other side runs the same edge the other way round and leaves it.
inline bool OwnsEdge(const SnappedPoint& a, const SnappedPoint& b) {
  const int64_t dx = b.X - a.X, dy = b.Y - a.Y;
  return dy < 0 || (dy == 0 && dx > 0);
}

inline ScanTriangle PrepareTriangle(SnappedPoint a, SnappedPoint b, SnappedPoint c, int width, int height) {
  ScanTriangle t;
  int64_t area = EdgeFunction(a, b, c.X, c.Y);
  if (area < 0) {
    std::swap(b, c);
    std::swap(t.Order[1], t.Order[2]);
    area = -area;
  }
  t.P[0] = a;
  t.P[1] = b;
  t.P[2] = c;
  t.Area2 = area;
  if (area == 0) return t;
  // Pixel x has its centre at (x + 0.5) dots: the first centre at or right of
  // the minimum and the last at or left of the maximum.
  const auto first = [](int64_t v) {
    const int64_t s = v - SubpixelOne / 2;
    return static_cast<int>(s >= 0 ? (s + SubpixelOne - 1) >> SubpixelBits : -((-s) >> SubpixelBits));
  };
  const auto last = [](int64_t v) {
    const int64_t s = v - SubpixelOne / 2;
    return static_cast<int>(s >= 0 ? s >> SubpixelBits : -((-s + SubpixelOne - 1) >> SubpixelBits));
  };
  t.X0 = std::max(0, first(std::min({a.X, b.X, c.X})));
  t.X1 = std::min(width - 1, last(std::max({a.X, b.X, c.X})));
  t.Y0 = std::max(0, first(std::min({a.Y, b.Y, c.Y})));
  t.Y1 = std::min(height - 1, last(std::max({a.Y, b.Y, c.Y})));
  return t;
}

// Calls visit(x, y, w0, w1, w2) for every covered pixel of rows y0..y1
// (inclusive) in order, where w0..w2 are the edge functions opposite
// vertices P[0]..P[2] (w0 + w1 + w2 == Area2), the pixel's barycentric
// weights times Area2.
template <typename Visit>
void ScanRows(const ScanTriangle& t, int y0, int y1, Visit&& visit) {
  if (t.Empty()) return;
  y0 = std::max(y0, t.Y0);
  y1 = std::min(y1, t.Y1);
  if (y1 < y0) return;
  const SnappedPoint& a = t.P[0];
  const SnappedPoint& b = t.P[1];
  const SnappedPoint& c = t.P[2];
  // Edge functions are compared with >= 0 where the triangle owns the edge
  // and > 0 (>= 1 on integers) where it does not.
  const int64_t bias0 = OwnsEdge(b, c) ? 0 : 1;
  const int64_t bias1 = OwnsEdge(c, a) ? 0 : 1;
  const int64_t bias2 = OwnsEdge(a, b) ? 0 : 1;
  // Steps of each edge function per pixel across and down.
  const int64_t dx0 = -(c.Y - b.Y) * SubpixelOne, dy0 = (c.X - b.X) * SubpixelOne;
  const int64_t dx1 = -(a.Y - c.Y) * SubpixelOne, dy1 = (a.X - c.X) * SubpixelOne;
  const int64_t dx2 = -(b.Y - a.Y) * SubpixelOne, dy2 = (b.X - a.X) * SubpixelOne;
  const int64_t px = int64_t{t.X0} * SubpixelOne + SubpixelOne / 2;
  const int64_t py = int64_t{y0} * SubpixelOne + SubpixelOne / 2;
  int64_t row0 = EdgeFunction(b, c, px, py);
  int64_t row1 = EdgeFunction(c, a, px, py);
  int64_t row2 = EdgeFunction(a, b, px, py);
  for (int y = y0; y <= y1; ++y) {
    int64_t w0 = row0, w1 = row1, w2 = row2;
    for (int x = t.X0; x <= t.X1; ++x) {
      if (w0 >= bias0 && w1 >= bias1 && w2 >= bias2) visit(x, y, w0, w1, w2);
      w0 += dx0;
      w1 += dx1;
      w2 += dx2;
    }
    row0 += dy0;
    row1 += dy1;
    row2 += dy2;
  }
}

}  // namespace px::scenes
