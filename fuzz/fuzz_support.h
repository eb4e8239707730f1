// Small helpers shared by the fuzz targets: a scratch directory that lives
// for the whole fuzzing run, and a way to stop with a message when a
// property of the program does not hold (libFuzzer reports the abort with
// the input that caused it).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace px::fuzz {

[[noreturn]] inline void Violated(std::string_view what) {
  std::fprintf(stderr, "property violated: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void Require(bool ok, std::string_view what) {
  if (!ok) Violated(what);
}

// A directory under the system's temporary folder, removed when the process
// ends normally.
class ScratchDir {
 public:
  explicit ScratchDir(const char* tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string("px-fuzz-") + tag + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) Violated("cannot create a scratch directory");
    Path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(Path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return Path_; }
  std::string operator/(std::string_view name) const { return Path_ + "/" + std::string(name); }

 private:
  std::string Path_;
};

inline void WriteHostFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) Violated("cannot write a scratch file");
}

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace px::fuzz
