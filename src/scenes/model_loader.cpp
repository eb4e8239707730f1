/*
 * Loads a model file through Assimp into one flat Mesh. LoadModel first reads the head and size,
 * so that oversized files, pictures and binary STLs of the wrong length get a clear message before
 * the importer runs. Assimp then reads through a GuardedIoSystem, CollectTriangles flattens the
 * node tree, SceneUpAxis picks the up axis and CheckMesh has the last word. On failure the mesh is
 * left empty and error holds a message starting with the path. LooksLikeModel uses the same head
 * check for a quick answer without loading.
 */
#include "scenes/model_loader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "scenes/guarded_io.h"
#include "scenes/model_files.h"

namespace px::scenes {

namespace {

// Has to cover at least the 84 bytes that hold a binary STL's header and triangle count.
constexpr std::size_t HeadBytes = 512;

// The first bytes and the size of a regular file, opened without blocking
// (a FIFO given as a model never stalls the check). False with the reason.
bool ReadHead(const std::string& path, std::string& head, uint64_t& size, std::string& why) {
  // The type is checked with fstat on the open descriptor, so the check and the read concern the
  // same file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "a directory, not a model" : "not a regular file";
    ok = false;
  } else {
    size = static_cast<uint64_t>(st.st_size);
    head.resize(HeadBytes);
    const ssize_t got = ::read(fd, head.data(), head.size());
    if (got < 0) {
      why = std::strerror(errno);
      ok = false;
    } else {
      // A file shorter than HeadBytes leaves a shorter head, so its users check the length before
      // they index it.
      head.resize(static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return ok;
}

// Messages are meant to be one line, while text from the importer may contain line breaks.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Adds the triangles of every mesh under every node, with the node's
// transform. An explicit stack: a file can nest nodes deeply.
bool CollectTriangles(const aiScene& scene, const std::string& path, Mesh& mesh, std::string& error) {
  std::vector<std::pair<const aiNode*, aiMatrix4x4>> pending;
  if (scene.mRootNode) pending.emplace_back(scene.mRootNode, scene.mRootNode->mTransformation);
  while (!pending.empty()) {
    // Copied rather than bound by reference, because pop_back destroys the entry.
    const auto [node, transform] = pending.back();
    pending.pop_back();
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
      if (node->mMeshes[m] >= scene.mNumMeshes) {
        error = path + ": a node refers to a mesh the file does not have";
        return false;
      }
      const aiMesh& part = *scene.mMeshes[node->mMeshes[m]];
      // A part can mix primitive types; it is skipped only when it has no triangles at all, and
      // the face loop below sorts out the rest.
      if (!(part.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
      const auto base = static_cast<uint64_t>(mesh.Vertices.size());
      // Indices are 32 bits wide, and a part used by several nodes adds its vertices once per use,
      // so the total can far exceed what the file stores.
      if (base + part.mNumVertices > UINT32_MAX) {
        error = path + ": the model has more vertices than can be drawn";
        return false;
      }
      for (unsigned v = 0; v < part.mNumVertices; ++v) {
        const aiVector3D p = transform * part.mVertices[v];
        mesh.Vertices.push_back({p.x, p.y, p.z});
      }
      for (unsigned f = 0; f < part.mNumFaces; ++f) {
        const aiFace& face = part.mFaces[f];
        if (face.mNumIndices != 3) continue;  // points and lines have no surface
        std::array<uint32_t, 3> tri{};
        for (int k = 0; k < 3; ++k) {
          // Checked against this part and not the whole mesh: once base is added, a bad index
          // could land on another part's vertex and go unnoticed.
          if (face.mIndices[k] >= part.mNumVertices) {
            error = path + ": face " + std::to_string(f + 1) + " uses vertex " + std::to_string(face.mIndices[k] + 1ull) +
                    " of only " + std::to_string(part.mNumVertices);
            return false;
          }
          // With 100 vertices already collected, the part's index 2 becomes 102.
          tri[k] = static_cast<uint32_t>(base + face.mIndices[k]);
        }
        mesh.Triangles.push_back(tri);
      }
    }
    // The parent's transform goes on the left, so a vertex is moved by its own node first and then
    // by each ancestor.
    for (unsigned c = 0; c < node->mNumChildren; ++c)
      pending.emplace_back(node->mChildren[c], transform * node->mChildren[c]->mTransformation);
  }
  return true;
}

// What the file itself states wins over the habit of its format; other values, or none, fall back
// to FormatUpAxis.
UpAxis SceneUpAxis(const aiScene& scene, const std::string& ext) {
  int32_t axis = -1;
  if (scene.mMetaData && scene.mMetaData->Get("UpAxis", axis)) {
    if (axis == 2) return UpAxis::Z;
    if (axis == 1) return UpAxis::Y;
  }
  return FormatUpAxis(ext);
}

}  // namespace

bool LooksLikeModel(const std::string& path) {
  std::string head, why;
  uint64_t size = 0;
  if (!ReadHead(path, head, size, why)) return false;
  const std::string ext = LowerExtension(path);
  switch (SignatureOf(head, size, ext)) {
    case FileSignature::Model:
    case FileSignature::BinaryStlCandidate:
      return true;
    case FileSignature::Picture:
      return false;
    case FileSignature::Unknown:
      // The bytes decided nothing, so the extension is checked against those Assimp supports.
      break;
  }
  if (ext.empty()) return false;
  Assimp::Importer importer;
  return importer.IsExtensionSupported(ext.c_str());
}

bool LoadModel(const std::string& path, const LoadLimits& limits, Mesh& mesh, std::string& error) {
  mesh = Mesh{};
  std::string head, why;
  uint64_t size = 0;
  if (!ReadHead(path, head, size, why)) {
    error = path + ": " + why;
    return false;
  }
  // Tested here as well as in GuardedIoSystem, so this message can give the actual size.
  if (size > limits.MaxFileBytes) {
    error = path + ": " + SizeInWords(size) + " is more than the " + SizeInWords(limits.MaxFileBytes) +
            " a model may have";
    return false;
  }
  const std::string ext = LowerExtension(path);
  const FileSignature signature = SignatureOf(head, size, ext);
  if (signature == FileSignature::Picture) {
    error = path + ": a picture, not a model";
    return false;
  }
  if (signature == FileSignature::BinaryStlCandidate) {
    const std::string problem = BinaryStlSizeProblem(head, size);
    if (!problem.empty()) {
      error = path + ": " + problem;
      return false;
    }
  }

  try {
    Assimp::Importer importer;
    // The limit applies again to all files together, so a model and the buffers it names share one
    // allowance.
    auto* io = new GuardedIoSystem(limits.MaxFileBytes);
    importer.SetIOHandler(io);  // the importer owns it
    // Larger polygons are split into triangles here, which is why CollectTriangles can ignore
    // faces without exactly three corners. The scene belongs to the importer, so everything needed
    // is copied out before this block ends.
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (!scene) {
      // A file the model refers to and could not have explains more than the
      // importer's own words ("could not open").
      const std::string refusal = io->Refusal();
      // A refusal starting with the path is about the model file itself and already names it. For
      // "a.gltf" with a missing "a.bin", the message becomes "a.gltf: cannot read a.bin: ..." with
      // the reason at the end.
      if (!refusal.empty() && refusal.compare(0, path.size() + 1, path + ":") != 0)
        error = path + ": cannot read " + OneLine(refusal);
      else if (!refusal.empty())
        error = OneLine(refusal);
      else
        error = path + ": not a model that can be read (" + OneLine(importer.GetErrorString()) + ")";
      return false;
    }
    if (!CollectTriangles(*scene, path, mesh, error)) {
      // Triangles gathered before the error are discarded, so the caller sees no partial model.
      mesh = Mesh{};
      return false;
    }
    mesh.Up = SceneUpAxis(*scene, ext);
  } catch (const std::bad_alloc&) {
    mesh = Mesh{};
    error = path + ": not enough memory to load the model";
    return false;
  }
  // Catches what the importer lets through, such as coordinates that are not finite, or a file
  // holding only points and lines.
  if (!CheckMesh(mesh, path, error)) {
    mesh = Mesh{};
    return false;
  }
  return true;
}

}  // namespace px::scenes
