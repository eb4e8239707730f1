// The picture readers that need libpng and libjpeg (PNGs other than plain
// grey, JPEG depth maps, textures) and the 16-bit depth PNG writer come from
// a module of their own, parallaxor-pictures.so, loaded only by a run that
// needs them: the usual run reads a plain grey PNG or a PGM with the readers
// built into the command, and loading the two libraries would be most of
// its start-up. A program that links these readers itself (rlekit) uses its
// own copy instead of the module.
#pragma once

#include <string>

#include "image_input/grey_image.h"
#include "scenes/depth_image.h"
#include "scenes/depth_png.h"
#include "stereo/pattern.h"

namespace px::stereogram_tool {

// The module's entry points. The module and the command are built together
// from one tree; Version guards against a module left from another build.
struct PictureModule {
  int Version = 0;
  bool (*ReadGreyImage)(const std::string& path, image::GreyImage& image, std::string& error,
                        image::NarrowSamples narrow) = nullptr;
  bool (*ReadTexture)(const std::string& path, stereo::ColourTexture& texture, std::string& error) = nullptr;
  bool (*WriteDepthPng)(const scenes::DepthImage& image, const scenes::ByteWriter& write, std::string& error) = nullptr;
};

inline constexpr int PictureModuleVersion = 1;
inline constexpr const char* PictureModuleFile = "parallaxor-pictures.so";
inline constexpr const char* PictureModuleEntry = "parallaxor_picture_module";

// The readers linked into this program when it has them, else the module,
// loaded once (later calls return the same); nullptr with the reason when it
// cannot be found or loaded. It is looked for as the other modules are.
const PictureModule* LoadPictureModule(std::string& error);

}  // namespace px::stereogram_tool
