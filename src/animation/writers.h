// The writers behind MakeAnimationWriter, one per kind of output, and what
// the single-file ones share.
#pragma once

#include <memory>
#include <string>

#include "animation/animation.h"

namespace px::animation {

// A writer whose whole animation goes into one output file.
class SingleFileWriter : public AnimationWriter {
 public:
  SingleFileWriter(std::string path, const AnimationInfo& info, OpenOutput open)
      : Path_(std::move(path)), Info_(info), Open_(std::move(open)) {}

 protected:
  bool OpenTarget(std::string& error);
  // Writes bytes to the target; false with a message when it refused them.
  bool Write(const uint8_t* data, std::size_t size, std::string& error);
  bool Write(const std::vector<uint8_t>& bytes, std::string& error) { return Write(bytes.data(), bytes.size(), error); }
  bool CommitTarget(std::string& error);
  // The frame count given at the start must be the number put.
  bool AllFramesPut(std::string& error) const;

  std::string Path_;
  AnimationInfo Info_;
  OpenOutput Open_;
  std::unique_ptr<OutputTarget> Target_;
  int Put_ = 0;  // frames put so far
};

// Pixels of any format as bytes of one channel (0..255) or RGB, for writers
// that take no bilevel pixels.
void ToGrey8(const uint8_t* pixels, std::size_t count, stereo::PixelFormat format, uint8_t* out);

// Frame index's display time in units of 1/unitsPerSecond, rounded so that
// the times of all frames add up to the true running time.
int FrameDelay(int index, double fps, int unitsPerSecond);

std::unique_ptr<AnimationWriter> MakeGifWriter(const std::string& path, const AnimationInfo& info, OpenOutput open);
std::unique_ptr<AnimationWriter> MakeApngWriter(const std::string& path, const AnimationInfo& info, OpenOutput open);
std::unique_ptr<AnimationWriter> MakeWebPWriter(const std::string& path, const AnimationInfo& info, OpenOutput open,
                                                std::string& error);
std::unique_ptr<AnimationWriter> MakeVideoWriter(const std::string& path, const AnimationInfo& info, OpenOutput open,
                                                 bool mp4, std::string& error);
std::unique_ptr<AnimationWriter> MakeNumberedWriter(const std::string& pattern, const AnimationInfo& info,
                                                    OpenOutput open, std::string& error);

}  // namespace px::animation
