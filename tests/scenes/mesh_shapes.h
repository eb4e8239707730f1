// Meshes the scenes tests draw: a fine sphere, a cube, a flat grid of
// triangles with jittered inner corners, a fan round a point.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include "scenes/mesh.h"

namespace px::scenes::test {

constexpr double Pi = 3.14159265358979323846;

// A sphere of the given radius at the origin, from rings of latitude.
inline Mesh SphereMesh(double radius, int rings, int segments) {
  Mesh m;
  for (int i = 0; i <= rings; ++i) {
    const double theta = Pi * i / rings;
    for (int j = 0; j < segments; ++j) {
      const double phi = 2 * Pi * j / segments;
      m.Vertices.push_back({float(radius * std::sin(theta) * std::cos(phi)), float(radius * std::cos(theta)),
                            float(radius * std::sin(theta) * std::sin(phi))});
    }
  }
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      const uint32_t a = i * segments + j, b = i * segments + (j + 1) % segments;
      const uint32_t c = a + segments, d = b + segments;
      if (i > 0) m.Triangles.push_back({a, b, c});
      if (i < rings - 1) m.Triangles.push_back({b, d, c});
    }
  }
  return m;
}

// The cube [-1, 1]^3, two triangles a face.
inline Mesh CubeMesh() {
  Mesh m;
  for (int i = 0; i < 8; ++i) m.Vertices.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
  const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : faces) {
    m.Triangles.push_back({f[0], f[1], f[2]});
    m.Triangles.push_back({f[0], f[2], f[3]});
  }
  return m;
}

}  // namespace px::scenes::test
