// A plain triangle mesh of our own, what every model file is turned into.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace px::scenes {

struct Vec3 {
  float X = 0, Y = 0, Z = 0;
};

// Which model axis points up when the model is seen from the front.
enum class UpAxis { Y, Z };

struct Mesh {
  std::vector<Vec3> Vertices;
  std::vector<std::array<uint32_t, 3>> Triangles;  // indices into Vertices
  UpAxis Up = UpAxis::Y;
};

// The checks every mesh passes before it is drawn: at least one triangle,
// every index in range, every coordinate finite. False with a one-line
// message that starts with name.
bool CheckMesh(const Mesh& mesh, const std::string& name, std::string& error);

}  // namespace px::scenes
