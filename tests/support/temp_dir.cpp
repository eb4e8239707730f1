/*
 * Gives a test its own directory on disk and helpers to fill and inspect it. The constructor makes
 * the directory, the helpers join relative paths onto it, and the destructor deletes the whole
 * tree.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace px::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "parallaxor-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
  Path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  fs::remove_all(Path_, ec);
}

fs::path TempDir::Write(std::string_view relPath, std::string_view bytes) const {
  const fs::path host = Path_ / fs::path(relPath);
  fs::create_directories(host.parent_path());
  std::ofstream out(host, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + host.string());
  return host;
}

std::string TempDir::Read(std::string_view relPath) const { return ReadHostFile(Path_ / fs::path(relPath)); }

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Path_)) names.push_back(e.path().filename().string());
  // directory_iterator gives no fixed order, so sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace px::test
