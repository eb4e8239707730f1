/*
 * Rejects a mesh that could not be drawn, stopping at the first problem found, with vertices and
 * triangles counted from 1 in the messages.
 */
#include "scenes/mesh.h"

#include <cmath>

namespace px::scenes {

// error is written only on failure. Vertices that no triangle uses must be finite too.
bool CheckMesh(const Mesh& mesh, const std::string& name, std::string& error) {
  if (mesh.Triangles.empty()) {
    error = name + ": the model has no triangles";
    return false;
  }
  for (std::size_t i = 0; i < mesh.Vertices.size(); ++i) {
    const Vec3& v = mesh.Vertices[i];
    if (!std::isfinite(v.X) || !std::isfinite(v.Y) || !std::isfinite(v.Z)) {
      error = name + ": vertex " + std::to_string(i + 1) + " has a coordinate that is not a finite number";
      return false;
    }
  }
  const std::size_t count = mesh.Vertices.size();
  for (std::size_t i = 0; i < mesh.Triangles.size(); ++i) {
    for (uint32_t index : mesh.Triangles[i]) {
      if (index >= count) {
        // The sum is made in 64 bits, since index 4294967295 plus 1 would wrap to 0 in 32.
        error = name + ": triangle " + std::to_string(i + 1) + " uses vertex " + std::to_string(index + uint64_t{1}) +
                " of only " + std::to_string(count);
        return false;
      }
    }
  }
  return true;
}

}  // namespace px::scenes
