// 3D model files (STL ascii and binary, OBJ, PLY, glTF and GLB, 3MF, OFF and
// the other formats Assimp reads) turned into a Mesh.
#pragma once

#include <cstdint>
#include <string>

#include "scenes/mesh.h"

namespace px::scenes {

struct LoadLimits {
  // Larger files (with the files they refer to) are refused before loading:
  // the loader holds a file and its parsed scene in memory at once.
  uint64_t MaxFileBytes = uint64_t{1} << 30;
};

// True when the file is a model rather than a picture, judged by its first
// bytes and its extension, for a command that takes either as its input.
// A file that cannot be read is not a model.
bool LooksLikeModel(const std::string& path);

// Loads every triangle of the model's scene, node transforms applied, into
// mesh (replaced). Before loading, the file is refused when it is not a
// regular file, is too large, or is a binary STL whose size does not match
// its triangle count; after loading, the mesh must pass CheckMesh. Files the
// model refers to (glTF buffers, OBJ materials) must be regular files too.
// False with a one-line message that names the file; mesh is then empty.
bool LoadModel(const std::string& path, const LoadLimits& limits, Mesh& mesh, std::string& error);

}  // namespace px::scenes
