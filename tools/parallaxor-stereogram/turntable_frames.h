// The frames of a 3D model turning once about its up axis, drawn through the
// scenes module: the model is loaded once, and every view is drawn with the
// one sphere that holds it in every direction, so its size on the picture
// and its depth scale stay the same all the way round.
#pragma once

#include <memory>
#include <string>

#include "parallaxor-stereogram/animation_module.h"
#include "parallaxor-stereogram/depth_input.h"
#include "parallaxor-stereogram/job.h"

namespace px::stereogram_tool {

// job.Animation.Turntable frames of job.Input at the scene's size, frame i
// seen from --view's yaw plus i/N of a turn. Null with a one-line message
// when the input is not a model or cannot be loaded.
std::unique_ptr<animation::FrameSource> OpenTurntable(const Job& job, const SceneFrame& scene,
                                                      const AnimationModule& module, std::string& error);

}  // namespace px::stereogram_tool
