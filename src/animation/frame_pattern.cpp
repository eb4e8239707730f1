/*
 * Turns a printf-like pattern into file names without handing the user's text to printf. Parse
 * splits the pattern at its single number into the text before and after, plus width and padding;
 * Name then joins these around a given number, so Parse has to succeed first.
 */
#include "animation/frame_pattern.h"

#include <cctype>

namespace px::animation {

// Pairs of %% are skipped whole: "a%%d" has no number, while "a%%%d" has one.
bool HasFrameNumber(const std::string& name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') continue;
    if (i + 1 < name.size() && name[i + 1] == '%') {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

bool FramePattern::Parse(const std::string& pattern, std::string& error) {
  Pattern_ = pattern;
  Before_.clear();
  After_.clear();
  Width_ = 0;
  Zeros_ = false;
  bool found = false;
  std::string* out = &Before_;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      out->push_back(c);
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out->push_back('%');
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool zeros = false;
    // In "%04d" this 0 picks zero padding and the 4 is left as the width.
    if (j < pattern.size() && pattern[j] == '0') {
      zeros = true;
      ++j;
    }
    int width = 0;
    for (; j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])); ++j) {
      width = width * 10 + (pattern[j] - '0');
      // Checking after each digit also prevents overflow, as width never gets past 329.
      if (width > 32) {
        error = "the frame number in '" + pattern + "' is wider than 32 digits";
        return false;
      }
    }
    if (j >= pattern.size() || (pattern[j] != 'd' && pattern[j] != 'i' && pattern[j] != 'u')) {
      error = "'" + pattern + "' has a % that is not a frame number: write %d, %04d or the like, and %% for a percent sign";
      return false;
    }
    if (found) {
      error = "'" + pattern + "' has more than one frame number";
      return false;
    }
    found = true;
    Zeros_ = zeros;
    Width_ = width;
    out = &After_;
    // Moves to the closing letter; the loop's own step then passes it.
    i = j;
  }
  // False here, with error unset, means no number was found.
  return found;
}

std::string FramePattern::Name(long n) const {
  std::string digits = std::to_string(n);
  // With "%04d", 7 becomes "0007"; 12345 is longer than the width and stays whole.
  if (static_cast<int>(digits.size()) < Width_)
    digits.insert(0, static_cast<std::size_t>(Width_) - digits.size(), Zeros_ ? '0' : ' ');
  return Before_ + digits + After_;
}

}  // namespace px::animation
