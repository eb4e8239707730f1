#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>

#include "parallaxor-stereogram/scene_module.h"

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

struct Loaded {
  const SceneModule* Module = nullptr;
  std::string Error;
};

Loaded Load() {
  Loaded l;
  const std::string dir = ModuleDir();
  if (dir.empty()) {
    l.Error = "cannot find the text and model support: the program's own folder is unknown";
    return l;
  }
  const std::string path = dir + "/" + SceneModuleFile;
  // The module stays loaded for the rest of the process.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    l.Error = "cannot load the text and model support: " + std::string(why ? why : path);
    return l;
  }
  using Entry = const SceneModule* (*)();
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, SceneModuleEntry));
  const SceneModule* module = entry ? entry() : nullptr;
  if (!module || module->Version != SceneModuleVersion || !module->LooksLikeModel || !module->TextDepth ||
      !module->ModelDepth) {
    l.Error = "'" + path + "' is not the text and model support of this version";
    return l;
  }
  l.Module = module;
  return l;
}

}  // namespace

const SceneModule* LoadSceneModule(std::string& error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = Load(); });
  if (!loaded.Module) error = loaded.Error;
  return loaded.Module;
}

}  // namespace px::stereogram_tool
