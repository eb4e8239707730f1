// A progress bar on standard error for a person watching: shown only once
// the work has taken a second, redrawn only when its figure changes, and
// wiped when it ends.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace px::stereogram_tool {

class ProgressBar {
 public:
  ProgressBar(std::ostream& err, bool enabled, long long total, std::string label);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(long long done);

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int Width = 40;
  std::ostream& Err_;
  bool Enabled_;
  long long Total_;
  std::string Label_;
  bool Shown_ = false;
  int LastPercent_ = -1;
  Clock::time_point Start_ = Clock::now();
};

}  // namespace px::stereogram_tool
