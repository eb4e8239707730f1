// Animations come from a module of their own, parallaxor-animation.so,
// loaded only by a run that makes one: giflib, libwebp and FFmpeg's
// libraries are many shared libraries that a still picture (or --version)
// should not wait for. The module holds the animation library whole: the
// frame sources, the writers and the pipeline between them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"

namespace px::stereogram_tool {

// The module's entry points. The module and the command are built together
// from one tree; Version guards against a module left from another build.
struct AnimationModule {
  int Version = 0;
  // Whether FFmpeg's libraries read the file as a video.
  bool (*LooksLikeVideo)(const std::string& path) = nullptr;
  // Depth frames from several files, a pattern, an animated GIF or PNG, or a video.
  std::unique_ptr<animation::FrameSource> (*OpenFrames)(const std::vector<std::string>& inputs,
                                                        std::string& error) = nullptr;
  std::unique_ptr<animation::FrameSource> (*FramesMadeBy)(int count, const std::string& what,
                                                          animation::MakeFrame make) = nullptr;
  std::unique_ptr<animation::FrameSource> (*FramesChangedBy)(std::unique_ptr<animation::FrameSource> source,
                                                             animation::MakeFrame change) = nullptr;
  bool (*ReadFirstFrame)(std::unique_ptr<animation::FrameSource>& source, stereo::DepthMap& first,
                         std::string& error) = nullptr;
  // The writer the output's name asks for, writing through files that
  // appear complete or not at all.
  std::unique_ptr<animation::AnimationWriter> (*MakeWriter)(const std::string& path,
                                                            const animation::AnimationInfo& info,
                                                            std::string& error) = nullptr;
  animation::AnimationInfo (*InfoFor)(const animation::AnimationSettings& settings, int frames) = nullptr;
  bool (*Render)(animation::FrameSource& source, const animation::AnimationSettings& settings,
                 animation::AnimationWriter& writer, const std::function<void(int done, int total)>& progress,
                 std::string& error) = nullptr;
};

inline constexpr int AnimationModuleVersion = 1;
inline constexpr const char* AnimationModuleFile = "parallaxor-animation.so";
inline constexpr const char* AnimationModuleEntry = "parallaxor_animation_module";

// Loads the module once (later calls return the same); nullptr with the
// reason when it cannot be found or loaded. Found as the scenes module is.
const AnimationModule* LoadAnimationModule(std::string& error);

}  // namespace px::stereogram_tool
