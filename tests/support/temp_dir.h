// A fresh directory for one test, under the system's temporary folder:
// unique (mkdtemp), given by its canonical path, and removed with everything
// in it when the object goes. Tests map drives onto it or write files there.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace px::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return Path_; }
  // The host path of a name (or relative path) inside it.
  std::string operator/(std::string_view name) const { return (Path_ / std::filesystem::path(name)).string(); }
  // Writes a file (relative path; its directories are made) and returns its
  // host path.
  std::filesystem::path Write(std::string_view relPath, std::string_view bytes) const;
  // A file's bytes; empty when there is none.
  std::string Read(std::string_view relPath) const;
  // The names directly inside it, sorted.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path Path_;
};

// A host file's bytes; empty when there is none.
std::string ReadHostFile(const std::filesystem::path& path);

}  // namespace px::test
