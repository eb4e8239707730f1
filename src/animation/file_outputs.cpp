// Animation outputs as files that appear complete or not at all.
#include "animation/animation.h"
#include "files/output_file.h"

namespace px::animation {
namespace {

// Owns one output file and passes every call straight to it, so each animation output has its own
// state.
class FileTarget : public OutputTarget {
 public:
  bool Open(const std::string& path, std::string& error) { return File_.Open(path, error); }
  bool Write(const uint8_t* data, std::size_t size) override { return File_.Write(data, size); }
  bool Commit(std::string& error) override { return File_.Commit(error); }
  std::string WriteError() const override { return File_.WriteError(); }

 private:
  files::OutputFile File_;
};

}  // namespace

// The returned function captures nothing and makes a new target on each call, so one copy can open
// several outputs. A null result means that opening failed.
OpenOutput FileOutputs() {
  return [](const std::string& path, std::string& error) -> std::unique_ptr<OutputTarget> {
    auto target = std::make_unique<FileTarget>();
    if (!target->Open(path, error)) return nullptr;
    return target;
  };
}

}  // namespace px::animation
