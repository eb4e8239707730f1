/*
 * Serialises a Mesh into four model formats, building each file in memory and leaving the saving
 * to the caller. The binary formats share PutFloat and PutU32, which append little-endian bytes
 * whatever the byte order of the host. No function here checks the mesh: BinaryStlBytes looks
 * vertices up by index and needs them in range, while the others copy the indices as they are.
 */
#include "scenes/mesh_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace px::scenes {

namespace {

// memcpy takes the bit pattern without breaking the aliasing rules. 1.0f is 0x3F800000 and goes
// out as 00 00 80 3F.
void PutFloat(std::vector<uint8_t>& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> BinaryStlBytes(const Mesh& mesh, const std::string& title) {
  std::vector<uint8_t> out(80, 0);
  // A header starting with "solid" could be taken for an ascii STL.
  const std::string header = title.rfind("solid", 0) == 0 ? "model " + title : title;
  // At most 80 bytes are copied; a shorter title leaves the rest of the header zero, and a longer
  // one is cut without a terminator.
  std::memcpy(out.data(), header.data(), std::min<std::size_t>(header.size(), 80));
  // 80 header bytes and a 4-byte count, then 50 bytes per triangle: 12 floats and 2 spare bytes.
  out.reserve(84 + 50 * mesh.Triangles.size());
  PutU32(out, static_cast<uint32_t>(mesh.Triangles.size()));
  for (const auto& tri : mesh.Triangles) {
    const Vec3& a = mesh.Vertices[tri[0]];
    const Vec3& b = mesh.Vertices[tri[1]];
    const Vec3& c = mesh.Vertices[tri[2]];
    const double ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z;
    const double vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
    // The cross product of the edges from a to b and from a to c, so the corner order decides
    // which side the normal points to. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A triangle without area keeps the normal 0 0 0 instead of dividing by zero.
    if (length > 0) {
      nx /= length;
      ny /= length;
      nz /= length;
    }
    PutFloat(out, float(nx));
    PutFloat(out, float(ny));
    PutFloat(out, float(nz));
    for (const Vec3* p : {&a, &b, &c}) {
      PutFloat(out, p->X);
      PutFloat(out, p->Y);
      PutFloat(out, p->Z);
    }
    // These two bytes complete the 50-byte record; a reader finds triangles by that fixed size.
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

std::string ObjText(const Mesh& mesh, const std::string& comment) {
  std::string out = "# " + comment + "\n";
  out.reserve(out.size() + mesh.Vertices.size() * 40 + mesh.Triangles.size() * 24);
  // A number printed with %.9g from a float takes at most 15 characters, so three of them fit with
  // room to spare.
  char line[96];
  for (const Vec3& v : mesh.Vertices) {
    // Nine significant digits bring a float back exactly.
    std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", v.X, v.Y, v.Z);
    out += line;
  }
  for (const auto& tri : mesh.Triangles) {
    // OBJ counts vertices from 1, the mesh from 0.
    std::snprintf(line, sizeof line, "f %u %u %u\n", tri[0] + 1, tri[1] + 1, tri[2] + 1);
    out += line;
  }
  return out;
}

std::vector<uint8_t> PlyBytes(const Mesh& mesh) {
  // The header declares the exact layout written below, so a change to the types or their order
  // has to be made in both places.
  const std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex " +
                             std::to_string(mesh.Vertices.size()) +
                             "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                             std::to_string(mesh.Triangles.size()) +
                             "\nproperty list uchar int vertex_indices\nend_header\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  out.reserve(out.size() + mesh.Vertices.size() * 12 + mesh.Triangles.size() * 13);
  for (const Vec3& v : mesh.Vertices) {
    PutFloat(out, v.X);
    PutFloat(out, v.Y);
    PutFloat(out, v.Z);
  }
  for (const auto& tri : mesh.Triangles) {
    // Each face starts with its corner count in one byte, as the list property declares, which
    // makes 13 bytes per face.
    out.push_back(3);
    for (uint32_t i : tri) PutU32(out, i);
  }
  return out;
}

GltfFiles GltfOf(const Mesh& mesh, const std::string& binName) {
  GltfFiles files;
  // The zeros remain only for a mesh without vertices; otherwise the first vertex replaces them,
  // so 0 does not creep into the bounds.
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (std::size_t i = 0; i < mesh.Vertices.size(); ++i) {
    const float c[3] = {mesh.Vertices[i].X, mesh.Vertices[i].Y, mesh.Vertices[i].Z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = i == 0 ? c[k] : std::min(lo[k], c[k]);
      hi[k] = i == 0 ? c[k] : std::max(hi[k], c[k]);
    }
    for (float v : c) PutFloat(files.Buffer, v);
  }
  // Positions end and indices begin here. At 12 bytes per vertex the offset is a multiple of 4,
  // the alignment the 32-bit indices need. Four vertices and two triangles give 48 bytes of
  // positions, then 24 of indices.
  const std::size_t positionBytes = files.Buffer.size();
  for (const auto& tri : mesh.Triangles)
    for (uint32_t i : tri) PutU32(files.Buffer, i);
  const std::size_t indexBytes = files.Buffer.size() - positionBytes;
  char bounds[160];
  // glTF requires min and max on the position accessor; nine digits make them read back as exactly
  // the floats in the buffer.
  std::snprintf(bounds, sizeof bounds, "\"min\": [%.9g, %.9g, %.9g], \"max\": [%.9g, %.9g, %.9g]", lo[0], lo[1],
                lo[2], hi[0], hi[1], hi[2]);
  // The parts refer to each other by position: accessor 0 and view 0 are the positions, accessor 1
  // and view 1 the indices. Reordering either list means changing the numbers in the primitive
  // too.
  files.Json = std::string("{\n") +
               "  \"asset\": {\"version\": \"2.0\"},\n"
               "  \"scene\": 0,\n"
               "  \"scenes\": [{\"nodes\": [0]}],\n"
               "  \"nodes\": [{\"mesh\": 0}],\n"
               "  \"meshes\": [{\"primitives\": [{\"attributes\": {\"POSITION\": 0}, \"indices\": 1, \"mode\": 4}]}],\n"
               "  \"buffers\": [{\"uri\": \"" + binName + "\", \"byteLength\": " + std::to_string(files.Buffer.size()) + "}],\n"
               "  \"bufferViews\": [\n"
               "    {\"buffer\": 0, \"byteOffset\": 0, \"byteLength\": " + std::to_string(positionBytes) + ", \"target\": 34962},\n"
               "    {\"buffer\": 0, \"byteOffset\": " + std::to_string(positionBytes) + ", \"byteLength\": " +
               std::to_string(indexBytes) + ", \"target\": 34963}],\n"
               "  \"accessors\": [\n"
               "    {\"bufferView\": 0, \"componentType\": 5126, \"count\": " + std::to_string(mesh.Vertices.size()) +
               ", \"type\": \"VEC3\", " + bounds + "},\n"
               "    {\"bufferView\": 1, \"componentType\": 5125, \"count\": " + std::to_string(mesh.Triangles.size() * 3) +
               ", \"type\": \"SCALAR\"}]\n"
               "}\n";
  return files;
}

}  // namespace px::scenes
