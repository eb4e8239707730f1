#include "scenes/guarded_io.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "scenes/model_files.h"

namespace px::scenes {

bool GuardedIoSystem::Exists(const char* path) const {
  struct stat st{};
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

Assimp::IOStream* GuardedIoSystem::Open(const char* path, const char* mode) {
  const std::string name = path;
  const auto refuse = [&](const std::string& why) -> Assimp::IOStream* {
    if (Refusal_.empty()) Refusal_ = name + ": " + why;
    return nullptr;
  };
  if (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')) return refuse("not opened for writing");
  struct stat st{};
  if (::stat(path, &st) != 0) return refuse(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
  // Each file counts once, however often the importer opens it; once the
  // files are too large together, every later open is refused too.
  if (Counted_.insert(name).second) Bytes_ += static_cast<uint64_t>(st.st_size);
  if (Bytes_ > MaxBytes_)
    return refuse("the model's files come to more than the " + SizeInWords(MaxBytes_) + " a model may have");
  return Assimp::DefaultIOSystem::Open(path, mode);
}

}  // namespace px::scenes
