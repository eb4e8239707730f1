// Runs parallaxor-stereogram in-process, as the tests of its inputs and
// outputs do: the exit status and what it wrote on each stream.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "parallaxor-stereogram/stereogram_run.h"

namespace px::stereogram_tool::test {

struct Result {
  int Status = -1;
  std::string Out, Err;
};

inline Result Command(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Result r;
  r.Status = RunStereogramCommand(args, out, err, "parallaxor-stereogram");
  r.Out = out.str();
  r.Err = err.str();
  return r;
}

}  // namespace px::stereogram_tool::test
