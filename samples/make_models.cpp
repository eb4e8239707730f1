// Makes the sample 3D models: a trefoil knot as a tube (binary STL, z up)
// and a chess pawn turned about its axis (OBJ, y up).
//
//   px_make_models KNOT.stl PAWN.obj
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "scenes/mesh.h"
#include "scenes/mesh_files.h"

namespace {

using px::scenes::Mesh;
using px::scenes::Vec3;

constexpr double Pi = 3.14159265358979323846;

struct V {
  double X, Y, Z;
};
V operator-(V a, V b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
V operator+(V a, V b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
V operator*(double s, V a) { return {s * a.X, s * a.Y, s * a.Z}; }
double Dot(V a, V b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
V Cross(V a, V b) { return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X}; }
V Unit(V a) { return (1 / std::sqrt(Dot(a, a))) * a; }

// The trefoil in the x-z plane (its front face for a z-up model), weaving
// along y.
V Trefoil(double t) {
  return {std::sin(t) + 2 * std::sin(2 * t), -std::sin(3 * t), std::cos(t) - 2 * std::cos(2 * t)};
}

// Rings of points round the curve, each ring turned by the frame carried
// along the curve without twisting (and the small twist left at the end
// spread over the rings so the tube closes).
Mesh KnotTube(int along, int around, double radius) {
  std::vector<V> centre(along), tangent(along);
  for (int i = 0; i < along; ++i) {
    const double t = 2 * Pi * i / along;
    centre[i] = Trefoil(t);
    tangent[i] = Unit(Trefoil(t + 1e-4) - Trefoil(t - 1e-4));
  }
  std::vector<V> normal(along + 1);
  normal[0] = Unit(Cross(tangent[0], {0, 1, 0}));
  for (int i = 1; i <= along; ++i) {
    const V t = tangent[i % along];
    normal[i] = Unit(normal[i - 1] - Dot(normal[i - 1], t) * t);
  }
  // The angle between the carried normal and the start after one round.
  const V b0 = Cross(tangent[0], normal[0]);
  const double twist = std::atan2(Dot(normal[along], b0), Dot(normal[along], normal[0]));
  Mesh m;
  m.Up = px::scenes::UpAxis::Z;
  for (int i = 0; i < along; ++i) {
    const V n = normal[i], b = Cross(tangent[i], n);
    const double untwist = -twist * i / along;
    for (int j = 0; j < around; ++j) {
      const double a = 2 * Pi * j / around + untwist;
      const V p = centre[i] + radius * (std::cos(a) * n + std::sin(a) * b);
      m.Vertices.push_back({float(p.X), float(p.Y), float(p.Z)});
    }
  }
  for (int i = 0; i < along; ++i)
    for (int j = 0; j < around; ++j) {
      const uint32_t a = i * around + j, b = i * around + (j + 1) % around;
      const uint32_t c = ((i + 1) % along) * around + j, d = ((i + 1) % along) * around + (j + 1) % around;
      m.Triangles.push_back({a, c, b});
      m.Triangles.push_back({b, c, d});
    }
  return m;
}

// A pawn's outline, radius against height, from the foot to the top of its
// head, turned about the y axis.
Mesh Pawn(int around) {
  std::vector<std::pair<double, double>> profile = {{0, 0}, {1.0, 0}, {1.0, 0.12}, {0.9, 0.2}, {0.9, 0.3}, {0.7, 0.42},
                                                    {0.55, 0.5}};
  // The stem narrows up to the collar.
  for (int i = 1; i <= 10; ++i) {
    const double s = i / 10.0;
    profile.push_back({0.55 - 0.28 * std::sqrt(s), 0.5 + 1.0 * s});
  }
  profile.push_back({0.5, 1.55});
  profile.push_back({0.5, 1.62});
  profile.push_back({0.3, 1.68});
  // The head: a ball of radius 0.42 on the collar.
  const double cy = 2.02, r = 0.42;
  const double start = std::asin((1.68 - cy) / r);
  for (int i = 1; i <= 24; ++i) {
    const double a = start + (Pi / 2 - start) * i / 24;
    profile.push_back({i == 24 ? 0 : r * std::cos(a), cy + r * std::sin(a)});
  }
  Mesh m;
  m.Up = px::scenes::UpAxis::Y;
  const auto ringIndex = [&](std::size_t k, int j) { return uint32_t(k * around + j % around); };
  for (const auto& [radius, height] : profile)
    for (int j = 0; j < around; ++j) {
      const double a = 2 * Pi * j / around;
      m.Vertices.push_back({float(radius * std::cos(a)), float(height), float(radius * std::sin(a))});
    }
  for (std::size_t k = 0; k + 1 < profile.size(); ++k)
    for (int j = 0; j < around; ++j) {
      const uint32_t a = ringIndex(k, j), b = ringIndex(k, j + 1), c = ringIndex(k + 1, j), d = ringIndex(k + 1, j + 1);
      if (profile[k].first > 0) m.Triangles.push_back({a, c, b});
      if (profile[k + 1].first > 0) m.Triangles.push_back({b, c, d});
    }
  return m;
}

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: px_make_models KNOT.stl PAWN.obj\n");
    return 2;
  }
  const std::vector<uint8_t> knot = px::scenes::BinaryStlBytes(KnotTube(480, 24, 0.42), "Parallaxor trefoil knot");
  const std::string pawn = px::scenes::ObjText(Pawn(64), "Parallaxor chess pawn");
  if (!WriteFile(argv[1], knot.data(), knot.size()) || !WriteFile(argv[2], pawn.data(), pawn.size())) {
    std::fprintf(stderr, "px_make_models: cannot write the models\n");
    return 1;
  }
  return 0;
}
