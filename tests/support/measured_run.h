// A built program run as a user runs it, for the tests that bound its
// memory: its exit status, what it wrote on standard output, and the largest
// resident size it reached (from wait4, the child's own).
#pragma once

#include <string>
#include <vector>

namespace px::test {

struct MeasuredRun {
  int Status = -1;  // -1 when it could not be started or did not exit
  std::string Out;
  long PeakKb = 0;
};

// Runs binary with args; standard output goes to outFile; standard input is
// fed from input through a pipe when given.
MeasuredRun RunMeasured(const std::string& binary, std::vector<std::string> args, const std::string& outFile,
                        const std::string* input = nullptr);

}  // namespace px::test
