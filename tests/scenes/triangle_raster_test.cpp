// The coverage rule of the z-buffer: meshes that tile a region cover every
// pixel of it exactly once, whatever the shared edges and vertices hit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "scenes/triangle_raster.h"

namespace px::scenes::test {
namespace {

struct Point {
  double X, Y;
};
struct Tri {
  Point A, B, C;
};

// How many triangles cover each pixel of a width x height picture.
std::vector<int> Hits(const std::vector<Tri>& tris, int width, int height) {
  std::vector<int> hits(width * height, 0);
  for (const Tri& t : tris) {
    const auto snap = [](Point p) { return SnappedPoint{SnapCoordinate(p.X), SnapCoordinate(p.Y)}; };
    const ScanTriangle scan = PrepareTriangle(snap(t.A), snap(t.B), snap(t.C), width, height);
    ScanRows(scan, 0, height - 1, [&](int x, int y, int64_t w0, int64_t w1, int64_t w2) {
      EXPECT_EQ(w0 + w1 + w2, scan.Area2);
      ++hits[y * width + x];
    });
  }
  return hits;
}

// Whether the centre of pixel (x, y) lies strictly inside the polygon given
// by its corners (no centre falls on an outline in these cases).
bool CentreInside(const std::vector<Point>& polygon, int x, int y) {
  const double px = x + 0.5, py = y + 0.5;
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point& a = polygon[i];
    const Point& b = polygon[j];
    if ((a.Y > py) != (b.Y > py) && px < (b.X - a.X) * (py - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
  }
  return inside;
}

TEST(TriangleRaster, TwoTrianglesSharingAnEdgeCoverTheirOutlineOnce) {
  struct Case {
    const char* Name;
    Point P[4];  // a quadrilateral, split along P[0]-P[2]
  };
  const Case cases[] = {
      // The shared diagonal runs exactly through pixel centres (x + 0.5, x + 0.5).
      {"diagonal through centres", {{0.5, 0.5}, {15.5, 0.5}, {15.5, 15.5}, {0.5, 15.5}}},
      {"vertical edge on centres", {{3.5, 1.2}, {9.5, 2.0}, {9.5, 14.0}, {3.5, 13.7}}},
      {"fractional corners", {{1.37, 2.91}, {14.02, 1.13}, {12.66, 13.4}, {2.25, 11.08}}},
      {"clockwise order", {{2.3, 2.3}, {2.8, 13.1}, {13.9, 12.6}, {13.3, 3.4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<Tri> tris = {{c.P[0], c.P[1], c.P[2]}, {c.P[0], c.P[2], c.P[3]}};
    const std::vector<int> hits = Hits(tris, 16, 16);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        EXPECT_LE(hits[y * 16 + x], 1) << "pixel " << x << "," << y << " drawn twice";
      }
    }
    // Every centre on the diagonal itself is drawn by one of the two.
    if (c.Name == std::string("diagonal through centres")) {
      for (int i = 1; i < 15; ++i) EXPECT_EQ(hits[i * 16 + i], 1) << "centre " << i << " on the shared edge";
    }
    if (c.Name == std::string("fractional corners") || c.Name == std::string("clockwise order")) {
      const std::vector<Point> outline(c.P, c.P + 4);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          EXPECT_EQ(hits[y * 16 + x], CentreInside(outline, x, y) ? 1 : 0) << "pixel " << x << "," << y;
    }
  }
}

TEST(TriangleRaster, AFanAroundAPointLeavesNoCrackAndNoDouble) {
  // Many thin triangles round a centre on a pixel corner and round one on a
  // pixel centre, the rim a regular polygon: inside the rim, every pixel once.
  for (const Point centre : {Point{32, 32}, Point{32.5, 31.5}, Point{31.3, 32.71}}) {
    SCOPED_TRACE(testing::Message() << "centre " << centre.X << "," << centre.Y);
    const int spokes = 97;
    std::vector<Point> rim;
    for (int i = 0; i < spokes; ++i) {
      const double a = 2 * 3.14159265358979 * i / spokes;
      rim.push_back({centre.X + 27 * std::cos(a), centre.Y + 27 * std::sin(a)});
    }
    std::vector<Tri> tris;
    for (int i = 0; i < spokes; ++i) tris.push_back({centre, rim[i], rim[(i + 1) % spokes]});
    const std::vector<int> hits = Hits(tris, 64, 64);
    int covered = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        // Far enough from the rim that the polygon and the circle agree.
        const double d = std::hypot(x + 0.5 - centre.X, y + 0.5 - centre.Y);
        if (d < 26.5) {
          EXPECT_EQ(hits[y * 64 + x], 1) << "pixel " << x << "," << y;
          ++covered;
        } else {
          EXPECT_LE(hits[y * 64 + x], 1) << "pixel " << x << "," << y;
        }
      }
    }
    EXPECT_GT(covered, 2000);
  }
}

TEST(TriangleRaster, AJitteredGridTilesItsRectangleExactly) {
  // A 12 x 9 grid of cells over [2, 62] x [3, 48], inner corners moved at
  // random, each cell split along a random diagonal: the outline is the
  // rectangle, and each pixel whose centre is inside is drawn exactly once.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(-1.9, 1.9);
  const int cols = 12, rows = 9;
  std::vector<Point> corners;
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= cols; ++i) {
      Point p{2 + 5.0 * i, 3 + 5.0 * j};
      if (i > 0 && i < cols) p.X += jitter(random);
      if (j > 0 && j < rows) p.Y += jitter(random);
      corners.push_back(p);
    }
  std::vector<Tri> tris;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      const Point a = corners[j * (cols + 1) + i], b = corners[j * (cols + 1) + i + 1];
      const Point c = corners[(j + 1) * (cols + 1) + i + 1], d = corners[(j + 1) * (cols + 1) + i];
      if (random() & 1) {
        tris.push_back({a, b, c});
        tris.push_back({a, c, d});
      } else {
        tris.push_back({a, b, d});
        tris.push_back({b, c, d});
      }
    }
  const std::vector<int> hits = Hits(tris, 64, 52);
  for (int y = 0; y < 52; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 2 && x < 62 && y >= 3 && y < 48;
      EXPECT_EQ(hits[y * 64 + x], inside ? 1 : 0) << "pixel " << x << "," << y;
    }
}

TEST(TriangleRaster, ClipsToThePictureAndSkipsFlatTriangles) {
  // A triangle reaching far outside covers only pixels of the picture; one
  // of no area covers nothing.
  const std::vector<Tri> big = {{{-1e6, -1e6}, {1e6, -10}, {-10, 1e6}}};
  const std::vector<int> hits = Hits(big, 8, 8);
  for (int h : hits) EXPECT_EQ(h, 1);
  const std::vector<Tri> flat = {{{0, 0}, {4, 4}, {8, 8}}};
  for (int h : Hits(flat, 8, 8)) EXPECT_EQ(h, 0);
}

}  // namespace
}  // namespace px::scenes::test
