// The file access Assimp gets while loading a model: only regular files
// (a device or a FIFO named by a model as its buffer would never end), and
// the sizes of all files together within the limit. It remembers the first
// file it refused, so the message can name it.
#pragma once

#include <assimp/DefaultIOSystem.h>

#include <cstdint>
#include <set>
#include <string>

namespace px::scenes {

class GuardedIoSystem : public Assimp::DefaultIOSystem {
 public:
  explicit GuardedIoSystem(uint64_t maxBytes) : MaxBytes_(maxBytes) {}

  bool Exists(const char* path) const override;
  Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;

  // Empty when no file was refused; otherwise "NAME: reason".
  const std::string& Refusal() const { return Refusal_; }
  uint64_t BytesOpened() const { return Bytes_; }

 private:
  uint64_t MaxBytes_ = 0;
  uint64_t Bytes_ = 0;
  std::set<std::string> Counted_;
  std::string Refusal_;
};

}  // namespace px::scenes
