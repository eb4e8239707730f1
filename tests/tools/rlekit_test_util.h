// Helpers of the rlekit tests: a private temporary folder, running the
// command line in-process, and reading files back.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rlekit/cli.h"
#include "support/temp_dir.h"

namespace px::rlekit::test {

namespace fs = std::filesystem;

using TempFolder = px::test::TempDir;

struct CliResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Both texts are copied out only after the run returns, output and errors apart; an exception from
// it reaches the test.
inline CliResult Rlekit(std::vector<std::string> args) {
  std::ostringstream out, err;
  CliResult r;
  r.Status = RunRlekit(args, out, err);
  r.Out = out.str();
  r.Err = err.str();
  return r;
}

// A file that cannot be opened reads as empty, so a missing file looks like an empty one.
inline std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::string Fixture(const std::string& name) { return std::string(PX_FIXTURES) + "/" + name; }

// A missing fixture throws here, and an earlier copy at the target is replaced.
inline void CopyFixture(const std::string& name, const std::string& to) {
  fs::copy_file(Fixture(name), to, fs::copy_options::overwrite_existing);
}

}  // namespace px::rlekit::test
