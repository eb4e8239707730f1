// Writing a Mesh as a model file: binary STL, OBJ, binary PLY and glTF, the
// formats the sample models, the tests and the benchmarks are made in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenes/mesh.h"

namespace px::scenes {

// A binary STL: an 80-byte header (the title, cut to fit), the triangle
// count, then per triangle its normal, three corners and two spare bytes.
std::vector<uint8_t> BinaryStlBytes(const Mesh& mesh, const std::string& title);

// Wavefront OBJ text: "v X Y Z" lines, then "f A B C" lines counted from 1.
std::string ObjText(const Mesh& mesh, const std::string& comment);

// Binary little-endian PLY: float x, y, z per vertex, a list of three int
// indices per face.
std::vector<uint8_t> PlyBytes(const Mesh& mesh);

// A glTF 2.0 model in two files: the JSON, and the buffer it names binName
// (float positions, then unsigned int indices).
struct GltfFiles {
  std::string Json;
  std::vector<uint8_t> Buffer;
};
GltfFiles GltfOf(const Mesh& mesh, const std::string& binName);

}  // namespace px::scenes
