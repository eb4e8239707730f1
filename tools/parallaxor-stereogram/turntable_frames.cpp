/*
 * Opens the model named as the input and hands the animation module a callback that draws one view
 * of it per frame. The checks come before the loading, and a failed step returns null. The
 * callback reaches the scenes module through a plain pointer, so that module must stay loaded as
 * long as the frames are in use.
 */
#include "parallaxor-stereogram/turntable_frames.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "parallaxor-stereogram/scene_module.h"

namespace px::stereogram_tool {

std::unique_ptr<animation::FrameSource> OpenTurntable(const Job& job, const SceneFrame& scene,
                                                      const AnimationModule& module, std::string& error) {
  const std::string& path = job.Input;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    error = "cannot read '" + path + "': No such file or directory";
    return nullptr;
  }
  const SceneModule* scenes = LoadSceneModule(error);
  if (!scenes) return nullptr;
  if (!std::filesystem::is_regular_file(path, ec) || !scenes->LooksLikeModel(path)) {
    error = "--turntable turns a 3D model, and '" + path + "' is not one";
    return nullptr;
  }
  auto mesh = std::make_shared<scenes::Mesh>();
  if (!scenes->LoadMesh(path, *mesh, error)) return nullptr;
  const scenes::ModelFrame sphere = scenes->BoundingFrame(*mesh);

  scenes::ModelRenderSettings base;
  base.Width = scene.Width;
  base.Height = scene.Height;
  base.Margin = std::min(scene.Width, scene.Height) / 12;  // as a still model keeps
  base.View.Yaw = job.Depth.Yaw;
  base.View.Pitch = job.Depth.Pitch;
  base.View.Roll = job.Depth.Roll;
  base.View.FieldOfView = job.Depth.Perspective;
  base.DepthShare = job.Depth.ModelDepth;
  base.Threads = 1;  // frames are drawn side by side
  const int frames = job.Animation.Turntable;
  // The captures are copies, with the mesh held by a shared pointer, so the callback stays usable
  // after this function returns.
  auto draw = [scenes, mesh, sphere, base, frames](int index, stereo::DepthMap& map, std::string& why) {
    scenes::ModelRenderSettings view = base;
    // With 36 frames, frame 9 adds 90 degrees and frame 35 adds 350, so the last view does not
    // repeat the first.
    view.View.Yaw = base.View.Yaw + 360.0 * index / frames;
    scenes::DepthImage depth;
    if (!scenes->FixedFrameDepth(*mesh, sphere, view, depth, why)) return false;
    map.Width = depth.Width;
    map.Height = depth.Height;
    map.Max = scenes::NearLevel;
    map.Z = std::move(depth.Z);
    return true;
  };
  return module.FramesMadeBy(frames, "of '" + path + "' turning", draw);
}

}  // namespace px::stereogram_tool
