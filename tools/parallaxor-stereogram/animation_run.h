// An animation run: the frames opened (files, a pattern, an animated GIF or
// PNG, a video, or a model's turn), every frame fitted to one picture's
// settings, rendered in parallel and written in order, with progress by
// frames and a summary. The animation library comes from its module, loaded
// only here.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "parallaxor-stereogram/depth_input.h"
#include "parallaxor-stereogram/job.h"
#include "stereo/depth_map.h"
#include "stereo/stereogram.h"

namespace px::stereogram_tool {

// The settings of a still picture made for the first frame.
struct AnimationPicture {
  stereo::StereogramSettings Settings;
  std::shared_ptr<stereo::ColourTexture> Texture;  // what Settings.Dots.Texture points at, if any
  int CappedThreads = 0;                           // the threads asked for, when more than the cores
};

// What an animation shares with the still picture's run: where a model is
// drawn, the settings for a depth map of the first frame's size, and the
// words for how much depth the picture shows. They throw as the still run's
// steps do.
struct StillSteps {
  std::function<SceneFrame()> Scene;
  std::function<AnimationPicture(const stereo::DepthMap& first)> Settings;
  std::function<std::string(const stereo::StereogramSettings&)> Depths;
};

// Whether the job makes an animation rather than one picture: several
// INPUTs, a pattern, an animated GIF or PNG, a video, --turntable, an
// animation option, or an output only an animation has. A still picture's
// run loads no module to tell.
bool AsksForAnimation(const Job& job);

// Makes the animation; the exit status (0 done, 2 an error, told on err in
// one line that starts with program).
int RunAnimation(const Job& job, std::ostream& out, std::ostream& err, const std::string& program,
                 const StillSteps& steps);

}  // namespace px::stereogram_tool
