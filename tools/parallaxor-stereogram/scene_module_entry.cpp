// The scenes module's one exported symbol: the table of its entry points,
// each a thin call into the scenes library.
#include "parallaxor-stereogram/scene_module.h"
#include "scenes/model_loader.h"
#include "scenes/text_depth.h"

namespace {

bool ModelDepth(const std::string& path, const px::scenes::ModelRenderSettings& settings,
                px::scenes::DepthImage& out, std::string& error) {
  px::scenes::Mesh mesh;
  if (!px::scenes::LoadModel(path, px::scenes::LoadLimits{}, mesh, error)) return false;
  if (!px::scenes::RenderModel(mesh, settings, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool LoadMesh(const std::string& path, px::scenes::Mesh& mesh, std::string& error) {
  return px::scenes::LoadModel(path, px::scenes::LoadLimits{}, mesh, error);
}

bool FixedFrameDepth(const px::scenes::Mesh& mesh, const px::scenes::ModelFrame& frame,
                     const px::scenes::ModelRenderSettings& settings, px::scenes::DepthImage& out, std::string& error) {
  px::scenes::ModelRenderSettings fixed = settings;
  fixed.Fixed = frame;
  return px::scenes::RenderModel(mesh, fixed, out, error);
}

const px::stereogram_tool::SceneModule Module = {
    px::stereogram_tool::SceneModuleVersion,
    &px::scenes::LooksLikeModel,
    &px::scenes::RenderText,
    &ModelDepth,
    &LoadMesh,
    &px::scenes::BoundingFrame,
    &FixedFrameDepth,
};

}  // namespace

// The loader calls every module's entry through one pointer type, so the
// entry's own type is that one: it returns the table as a plain pointer.
extern "C" __attribute__((visibility("default"))) const void* parallaxor_scene_module() {
  return &Module;
}
