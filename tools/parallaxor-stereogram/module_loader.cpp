#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>

#include "parallaxor-stereogram/animation_module.h"
#include "parallaxor-stereogram/picture_module.h"
#include "parallaxor-stereogram/scene_module.h"

// Defined where the picture module's entry is linked into the program
// itself (rlekit, which links libpng and libjpeg anyway); left undefined,
// and so null, in parallaxor-stereogram.
extern "C" const void* parallaxor_picture_module() __attribute__((weak));

#ifndef PX_MODULE_RELATIVE_DIR
#define PX_MODULE_RELATIVE_DIR "../lib/parallaxor/modules"
#endif

namespace px::stereogram_tool {
namespace {

// The folder of the running program, from the kernel (not from argv[0],
// which the caller chooses).
std::string ProgramDir() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string ModuleDir() {
  if (const char* dir = std::getenv("PARALLAXOR_MODULE_DIR"); dir && *dir) return dir;
  const std::string program = ProgramDir();
  return program.empty() ? "" : program + "/" + PX_MODULE_RELATIVE_DIR;
}

// A module's table of entry points, or why there is none.
struct Loaded {
  const void* Table = nullptr;
  std::string Error;
};

// Loads file from the modules' folder and asks its entry for the table;
// valid says whether the table is this build's. what names the support in
// messages ("the text and model support").
Loaded Load(const char* file, const char* entryName, const std::string& what, bool (*valid)(const void* table)) {
  Loaded l;
  const std::string dir = ModuleDir();
  if (dir.empty()) {
    l.Error = "cannot find " + what + ": the program's own folder is unknown";
    return l;
  }
  const std::string path = dir + "/" + file;
  // The module stays loaded for the rest of the process.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    l.Error = "cannot load " + what + ": " + std::string(why ? why : path);
    return l;
  }
  using Entry = const void* (*)();
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, entryName));
  const void* table = entry ? entry() : nullptr;
  if (!table || !valid(table)) {
    l.Error = "'" + path + "' is not " + what + " of this version";
    return l;
  }
  l.Table = table;
  return l;
}

bool ValidScenes(const void* table) {
  const auto* m = static_cast<const SceneModule*>(table);
  return m->Version == SceneModuleVersion && m->LooksLikeModel && m->TextDepth && m->ModelDepth && m->LoadMesh &&
         m->BoundingFrame && m->FixedFrameDepth;
}

bool ValidAnimation(const void* table) {
  const auto* m = static_cast<const AnimationModule*>(table);
  return m->Version == AnimationModuleVersion && m->LooksLikeVideo && m->OpenFrames && m->FramesMadeBy &&
         m->FramesChangedBy && m->ReadFirstFrame && m->MakeWriter && m->InfoFor && m->Render;
}

bool ValidPictures(const void* table) {
  const auto* m = static_cast<const PictureModule*>(table);
  return m->Version == PictureModuleVersion && m->ReadGreyImage && m->ReadTexture && m->WriteDepthPng;
}

}  // namespace

const SceneModule* LoadSceneModule(std::string& error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = Load(SceneModuleFile, SceneModuleEntry, "the text and model support", &ValidScenes); });
  if (!loaded.Table) error = loaded.Error;
  return static_cast<const SceneModule*>(loaded.Table);
}

const AnimationModule* LoadAnimationModule(std::string& error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] {
    loaded = Load(AnimationModuleFile, AnimationModuleEntry, "the animation support", &ValidAnimation);
  });
  if (!loaded.Table) error = loaded.Error;
  return static_cast<const AnimationModule*>(loaded.Table);
}

const PictureModule* LoadPictureModule(std::string& error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] {
    if (parallaxor_picture_module)
      loaded.Table = parallaxor_picture_module();
    else
      loaded = Load(PictureModuleFile, PictureModuleEntry, "the PNG and JPEG support", &ValidPictures);
  });
  if (!loaded.Table) error = loaded.Error;
  return static_cast<const PictureModule*>(loaded.Table);
}

}  // namespace px::stereogram_tool
