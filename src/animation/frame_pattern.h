// Names with a frame number in them, printf style: "depth%04d.png",
// "f%d.gif". Only one conversion is taken (%d, %i or %u, with an optional
// 0 flag and width), and %% for a percent sign; the name is never handed to
// printf, so no other conversion can reach it.
#pragma once

#include <string>

namespace px::animation {

class FramePattern {
 public:
  // False when the name has no conversion; error is set too when it has a
  // conversion that is not taken ("f%s.png") or more than one.
  bool Parse(const std::string& pattern, std::string& error);
  // The name of frame number n.
  std::string Name(long n) const;
  const std::string& Pattern() const { return Pattern_; }

 private:
  std::string Pattern_;
  std::string Before_, After_;
  int Width_ = 0;
  bool Zeros_ = false;
};

// Whether a name has a frame-number conversion at all (a % that is not %%).
bool HasFrameNumber(const std::string& name);

}  // namespace px::animation
