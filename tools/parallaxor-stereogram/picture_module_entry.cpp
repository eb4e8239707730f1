// The picture module's one exported symbol: the table of its entry points,
// each the library's own function. The same file linked into a program that
// has libpng and libjpeg anyway (rlekit) gives it the table without loading
// the module.
#include "image_input/texture_input.h"
#include "parallaxor-stereogram/picture_module.h"

namespace {

const px::stereogram_tool::PictureModule Module = {
    px::stereogram_tool::PictureModuleVersion,
    &px::image::ReadGreyImage,
    &px::image::ReadTexture,
    static_cast<bool (*)(const px::scenes::DepthImage&, const px::scenes::ByteWriter&, std::string&)>(
        &px::scenes::WriteDepthPng),
};

}  // namespace

// The loader calls every module's entry through one pointer type, so the
// entry's own type is that one: it returns the table as a plain pointer.
extern "C" __attribute__((visibility("default"))) const void* parallaxor_picture_module() {
  return &Module;
}
