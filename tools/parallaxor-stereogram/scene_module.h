// Depth from words and 3D models comes from a module of its own,
// parallaxor-scenes.so, loaded only by a run that needs it: Pango, Cairo and
// Assimp bring dozens of shared libraries, and a command that makes a picture
// from a depth image (or says its version) should not wait for them.
#pragma once

#include <string>

#include "scenes/depth_image.h"
#include "scenes/model_render.h"
#include "scenes/text_depth.h"

namespace px::stereogram_tool {

// The module's entry points. The module and the command are built together
// from one tree; Version guards against a module left from another build.
struct SceneModule {
  int Version = 0;
  // Whether the file is a 3D model rather than a picture (by content and name).
  bool (*LooksLikeModel)(const std::string& path) = nullptr;
  // The words laid out and drawn as depth; familyUsed names the font really used.
  bool (*TextDepth)(const scenes::TextSettings& settings, scenes::TextDepth& out, std::string& error) = nullptr;
  // The model in the file loaded, checked and drawn as depth.
  bool (*ModelDepth)(const std::string& path, const scenes::ModelRenderSettings& settings, scenes::DepthImage& out,
                     std::string& error) = nullptr;
  // For a model that turns: the mesh loaded and checked once, the sphere
  // that holds it in every direction, and the mesh drawn with that frame
  // (settings.Fixed is set to it), so that every view has one scale.
  bool (*LoadMesh)(const std::string& path, scenes::Mesh& mesh, std::string& error) = nullptr;
  scenes::ModelFrame (*BoundingFrame)(const scenes::Mesh& mesh) = nullptr;
  bool (*FixedFrameDepth)(const scenes::Mesh& mesh, const scenes::ModelFrame& frame,
                          const scenes::ModelRenderSettings& settings, scenes::DepthImage& out,
                          std::string& error) = nullptr;
};

inline constexpr int SceneModuleVersion = 2;
inline constexpr const char* SceneModuleFile = "parallaxor-scenes.so";
inline constexpr const char* SceneModuleEntry = "parallaxor_scene_module";

// Loads the module once (later calls return the same); nullptr with the
// reason when it cannot be found or loaded. It is looked for in
// $PARALLAXOR_MODULE_DIR when set, else where the installation puts it
// relative to the running program.
const SceneModule* LoadSceneModule(std::string& error);

}  // namespace px::stereogram_tool
