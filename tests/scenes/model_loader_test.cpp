// Model files through the loader: the same model in every format gives the
// same depth; damaged files are refused with one line naming the file; the
// check that tells a model from a picture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "mesh_shapes.h"
#include "scenes/mesh_files.h"
#include "scenes/model_loader.h"
#include "scenes/model_render.h"
#include "support/temp_dir.h"

namespace px::scenes::test {
namespace {

// Runs LoadModel and LooksLikeModel on small files written into a temporary directory. Most inputs
// start as a mesh built in memory, are turned into a format's bytes or text, and are then kept
// whole, cut short or edited by hand. Good files are judged by what comes back, either as exact
// depth through Draw or as counts and coordinates; bad ones by the message and by an emptied mesh.
// Each test has its own directory, and a glTF buffer must be written there under the name given to
// GltfOf.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A lopsided shape (a cube with a wedge taken off one corner, made of a
// sphere cut to 90 triangles), so that a mirrored or turned load shows.
Mesh Lopsided() {
  Mesh m = SphereMesh(1.0, 6, 9);
  for (Vec3& v : m.Vertices) {
    // Stretches the side beyond x = 0.3 to twice its reach: 0.8 becomes 0.3 + 0.5 * 2 = 1.3.
    // Together with the top being pushed towards +z, this leaves no mirror symmetry along an axis
    // to hide a swapped sign.
    if (v.X > 0.3f) v.X = 0.3f + (v.X - 0.3f) * 2;
    if (v.Y > 0.5f) v.Z += 0.4f;
  }
  return m;
}

// Renders with one fixed size, margin and view, so two results differ only if the meshes do. The
// view is turned on two axes, which lets errors in x, y and z all reach the depth.
DepthImage Draw(const Mesh& mesh) {
  ModelRenderSettings s;
  s.Width = 160;
  s.Height = 120;
  s.Margin = 4;
  s.View = {25, 15, 0, 0};
  DepthImage out;
  std::string error;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function returns an image.
  EXPECT_TRUE(RenderModel(mesh, s, out, error)) << error;
  return out;
}

TEST(ModelLoader, TheSameModelInEveryFormatGivesTheSameDepth) {
  px::test::TempDir dir;
  const Mesh mesh = Lopsided();
  dir.Write("m.stl", Text(BinaryStlBytes(mesh, "lopsided")));
  dir.Write("m.obj", ObjText(mesh, "lopsided"));
  dir.Write("m.ply", Text(PlyBytes(mesh)));
  const GltfFiles gltf = GltfOf(mesh, "m.bin");
  dir.Write("m.gltf", gltf.Json);
  dir.Write("m.bin", Text(gltf.Buffer));
  // Ascii STL by hand.
  std::string ascii = "solid lopsided\n";
  for (const auto& t : mesh.Triangles) {
    // The normals are zero, so a matching depth has to come from the corners alone.
    ascii += " facet normal 0 0 0\n  outer loop\n";
    for (uint32_t i : t) {
      char line[96];
      // Nine significant digits bring a float back unchanged from decimal text, which the exact
      // depth comparison below needs.
      std::snprintf(line, sizeof line, "   vertex %.9g %.9g %.9g\n", mesh.Vertices[i].X, mesh.Vertices[i].Y,
                    mesh.Vertices[i].Z);
      ascii += line;
    }
    ascii += "  endloop\n endfacet\n";
  }
  dir.Write("ascii.stl", ascii + "endsolid lopsided\n");

  const DepthImage expected = Draw(mesh);
  struct Case {
    const char* File;
    UpAxis Up;
  };
  for (const Case c : {Case{"m.stl", UpAxis::Z}, Case{"ascii.stl", UpAxis::Z}, Case{"m.obj", UpAxis::Y},
                       Case{"m.ply", UpAxis::Y}, Case{"m.gltf", UpAxis::Y}}) {
    SCOPED_TRACE(c.File);
    Mesh loaded;
    std::string error;
    ASSERT_TRUE(LoadModel(dir / c.File, LoadLimits{}, loaded, error)) << error;
    // Triangles are compared and not vertices, since STL stores three corners for every triangle
    // and has no shared vertices.
    EXPECT_EQ(loaded.Triangles.size(), mesh.Triangles.size());
    // STL is expected to load as z up and the other formats as y up. Draw heeds this field, so it
    // is checked before being set equal.
    EXPECT_EQ(loaded.Up, c.Up);
    loaded.Up = mesh.Up;  // the same numbers, drawn the same way up
    EXPECT_EQ(Draw(loaded).Z, expected.Z);
  }
}

TEST(ModelLoader, ReadsOffAndAppliesNodeTransforms) {
  px::test::TempDir dir;
  // A square of two triangles, and the same square as one quad in OFF.
  dir.Write("square.off", "OFF\n4 1 0\n0 0 0\n2 0 0\n2 2 0\n0 2 0\n4 0 1 2 3\n");
  Mesh off;
  std::string error;
  ASSERT_TRUE(LoadModel(dir / "square.off", LoadLimits{}, off, error)) << error;
  // The one face, "4 0 1 2 3", is a quad and has to be split into two triangles.
  EXPECT_EQ(off.Triangles.size(), 2u);
  // A glTF node that moves its mesh by (10, 0, 0) and doubles it.
  Mesh one;
  one.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  one.Triangles = {{0, 1, 2}};
  GltfFiles gltf = GltfOf(one, "t.bin");
  const std::string node = "\"nodes\": [{\"mesh\": 0}]";
  // The search relies on GltfOf writing the node exactly like this; if the text changes, find
  // gives npos and replace throws.
  gltf.Json.replace(gltf.Json.find(node), node.size(),
                    "\"nodes\": [{\"mesh\": 0, \"translation\": [10, 0, 0], \"scale\": [2, 2, 2]}]");
  dir.Write("t.gltf", gltf.Json);
  dir.Write("t.bin", Text(gltf.Buffer));
  Mesh moved;
  ASSERT_TRUE(LoadModel(dir / "t.gltf", LoadLimits{}, moved, error)) << error;
  ASSERT_EQ(moved.Vertices.size(), 3u);
  float maxX = -1e9f, maxY = -1e9f;
  for (const Vec3& v : moved.Vertices) {
    maxX = std::max(maxX, v.X);
    maxY = std::max(maxY, v.Y);
  }
  // Scale comes before translation: the corner at x = 1 goes to 1 * 2 + 10 = 12, while the other
  // order would give (1 + 10) * 2 = 22.
  EXPECT_FLOAT_EQ(maxX, 12);
  EXPECT_FLOAT_EQ(maxY, 2);
}

// A binary STL of one triangle whose corner has the given x.
std::string OneTriangleStl(float x) {
  Mesh m;
  m.Vertices = {{x, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.Triangles = {{0, 1, 2}};
  return Text(BinaryStlBytes(m, "one"));
}

TEST(ModelLoader, DamagedModelsAreRefusedWithOneLineNamingTheFile) {
  px::test::TempDir dir;
  const std::string stl = OneTriangleStl(0);
  std::string claimsTwo = stl;
  // Byte 80, just after the header, is the low byte of the little-endian triangle count. The file
  // now claims 84 + 2 * 50 = 184 bytes but still has 134.
  claimsTwo[80] = 2;
  const GltfFiles gltf = GltfOf(CubeMesh(), "gone.bin");
  ASSERT_EQ(::mkdir((dir / "folder.stl").c_str(), 0700), 0);
  // A plain blocking open of a FIFO without a writer waits forever, so a loader that opened it
  // that way would hang here.
  ASSERT_EQ(::mkfifo((dir / "pipe.obj").c_str(), 0600), 0);
  struct Case {
    const char* Name;
    const char* File;
    std::string Bytes;  // empty: the file is made above, or missing
    uint64_t Limit;
    const char* Says;   // a part of the message
  };
  // The default limit, used by every case but "too large for memory", which sets 100 bytes against
  // a file of 134.
  const uint64_t big = LoadLimits{}.MaxFileBytes;
  const Case cases[] = {
      {"binary STL shorter than its count", "short.stl", stl.substr(0, stl.size() - 10), big, "1 triangle has 134 bytes, the file has 124"},
      {"binary STL longer than its count", "long.stl", stl + std::string(50, '\0'), big, "the file has 184"},
      {"binary STL claiming more triangles", "two.stl", claimsTwo, big, "2 triangles has 184 bytes"},
      {"binary STL shorter than its header", "tiny.stl", std::string(40, 'x'), big, "at least 84 bytes"},
      {"OBJ index out of range", "index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", big, "vertex"},
      {"PLY index out of range", "index.ply",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
       "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n",
       big, "vertex"},
      {"glTF with a missing buffer", "nobuf.gltf", gltf.Json, big, "gone.bin"},
      {"OBJ without triangles", "points.obj", "v 0 0 0\nv 1 0 0\n", big, ""},
      {"ascii STL without triangles", "empty.stl", "solid nothing\nendsolid nothing\n", big, ""},
      {"NaN coordinate", "nan.stl", OneTriangleStl(std::numeric_limits<float>::quiet_NaN()), big, "finite"},
      {"infinite coordinate", "inf.stl", OneTriangleStl(std::numeric_limits<float>::infinity()), big, "finite"},
      {"too large for memory", "large.stl", stl, 100, "134 bytes is more than the 100 bytes"},
      {"not a file", "folder.stl", "", big, "directory"},
      {"a FIFO", "pipe.obj", "", big, "not a regular file"},
      {"missing", "absent.obj", "", big, "No such file"},
      {"a picture", "picture.obj", "\x89PNG\r\n\x1a\n0000", big, "picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.Bytes.empty()) dir.Write(c.File, c.Bytes);
    const std::string path = dir / c.File;
    Mesh mesh;
    mesh.Triangles = {{0, 0, 0}};  // replaced, empty after a refusal
    std::string error;
    LoadLimits limits;
    limits.MaxFileBytes = c.Limit;
    EXPECT_FALSE(LoadModel(path, limits, mesh, error));
    // rfind from position 0 can match only at the start, so the message must begin with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // The triangle put in beforehand must be gone even when the file could not be opened.
    EXPECT_TRUE(mesh.Triangles.empty());
  }
}

TEST(ModelLoader, TheFilesAModelNamesCountTowardsTheLimit) {
  px::test::TempDir dir;
  const GltfFiles gltf = GltfOf(SphereMesh(1, 20, 40), "big.bin");
  dir.Write("m.gltf", gltf.Json);
  dir.Write("big.bin", Text(gltf.Buffer));
  LoadLimits limits;
  // Room for the JSON and half the buffer: the first file fits, the two together do not.
  limits.MaxFileBytes = gltf.Json.size() + gltf.Buffer.size() / 2;
  Mesh mesh;
  std::string error;
  EXPECT_FALSE(LoadModel(dir / "m.gltf", limits, mesh, error));
  EXPECT_NE(error.find("big.bin"), std::string::npos) << error;
  EXPECT_NE(error.find("more than the"), std::string::npos) << error;
  // Exactly the sum of both files must pass, so the limit is inclusive and neither file may be
  // counted twice.
  limits.MaxFileBytes = gltf.Json.size() + gltf.Buffer.size();
  EXPECT_TRUE(LoadModel(dir / "m.gltf", limits, mesh, error)) << error;
}

TEST(ModelLoader, TellsModelsFromPictures) {
  px::test::TempDir dir;
  const Mesh cube = CubeMesh();
  const std::string stl = Text(BinaryStlBytes(cube, "cube"));
  std::string solidHeader = stl;  // binary, but its header starts like ascii
  // Copies ten characters without the terminating zero, leaving the count and triangles as they
  // were, so the length still agrees with the count.
  std::memcpy(solidHeader.data(), "solid cube", 10);
  struct Case {
    const char* File;
    std::string Bytes;
    bool Model;
  };
  // Neither name nor content decides alone: PNG bytes named .obj are no model, while the same zip
  // bytes are one as .3MF and not as .zip. A model need not be loadable: the ascii STL has no
  // triangles and the glTF's buffer is never written. Strings with zero bytes inside are given a
  // length, or they would end at the first zero.
  const Case cases[] = {
      {"binary.stl", stl, true},
      {"solid-header.stl", solidHeader, true},
      {"no-extension", stl, true},
      {"ascii.stl", "solid x\nendsolid x\n", true},
      {"m.obj", ObjText(cube, "cube"), true},
      {"m.ply", Text(PlyBytes(cube)), true},
      {"m.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", true},
      {"m.gltf", GltfOf(cube, "m.bin").Json, true},
      {"m.glb", std::string("glTF\2\0\0\0", 8) + std::string(40, '\0'), true},
      {"M.3MF", std::string("PK\3\4", 4) + std::string(40, '\0'), true},
      {"depth.png", "\x89PNG\r\n\x1a\n" + std::string(40, '\0'), false},
      {"depth.pgm", "P5\n2 2\n255\nabcd", false},
      {"photo.jpg", "\xFF\xD8\xFF\xE0" + std::string(40, '\0'), false},
      {"png-named.obj", "\x89PNG\r\n\x1a\n" + std::string(40, '\0'), false},
      {"FACE.RLE", std::string(200, '\x01'), false},
      {"notes.txt", "some words\n", false},
      {"archive.zip", std::string("PK\3\4", 4) + std::string(40, '\0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    dir.Write(c.File, c.Bytes);
    EXPECT_EQ(LooksLikeModel(dir / c.File), c.Model);
  }
  // A model's extension is not enough when there is no file to read, and a directory is refused as
  // well.
  EXPECT_FALSE(LooksLikeModel(dir / "absent.stl"));
  EXPECT_FALSE(LooksLikeModel(dir.Path().string()));
}

}  // namespace
}  // namespace px::scenes::test
