// The animation module's one exported symbol: the table of its entry
// points, each a call into the animation library.
#include "parallaxor-stereogram/animation_module.h"

namespace {

std::unique_ptr<px::animation::AnimationWriter> MakeWriter(const std::string& path,
                                                           const px::animation::AnimationInfo& info,
                                                           std::string& error) {
  return px::animation::MakeAnimationWriter(path, info, px::animation::FileOutputs(), error);
}

const px::stereogram_tool::AnimationModule Module = {
    px::stereogram_tool::AnimationModuleVersion,
    &px::animation::LooksLikeVideo,
    &px::animation::OpenFrames,
    &px::animation::FramesMadeBy,
    &px::animation::FramesChangedBy,
    &px::animation::ReadFirstFrame,
    &MakeWriter,
    &px::animation::InfoFor,
    &px::animation::RenderAnimation,
};

}  // namespace

// The loader calls every module's entry through one pointer type, so the
// entry's own type is that one: it returns the table as a plain pointer.
extern "C" __attribute__((visibility("default"))) const void* parallaxor_animation_module() {
  return &Module;
}
