/*
 * Draws the bar over itself on one line with carriage returns, and blanks that line on destruction
 * if it was ever drawn.
 */
#include "parallaxor-stereogram/progress_bar.h"

#include <algorithm>

namespace px::stereogram_tool {

ProgressBar::ProgressBar(std::ostream& err, bool enabled, long long total, std::string label)
    : Err_(err), Enabled_(enabled), Total_(std::max(1LL, total)), Label_(std::move(label)) {}

ProgressBar::~ProgressBar() {
  // Beyond label and bar the line holds at most 8 characters, " [", "] " and "100%", so 10 spaces
  // more cover it.
  if (Shown_) Err_ << "\r" << std::string(Label_.size() + Width + 10, ' ') << "\r" << std::flush;
}

void ProgressBar::Update(long long done) {
  if (!Enabled_) return;
  // Total_ is at least 1, so this never divides by zero.
  const int percent = static_cast<int>(std::clamp(done, 0LL, Total_) * 100 / Total_);
  if (percent == LastPercent_ || Clock::now() - Start_ < std::chrono::seconds(1)) return;
  LastPercent_ = percent;
  Shown_ = true;
  const int filled = percent * Width / 100;
  Err_ << "\r" << Label_ << " [" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(Width - filled), '.') << "] " << percent << "%" << std::flush;
}

}  // namespace px::stereogram_tool
