// Choosing a writer by the output's name, and what all writers share.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "animation/frame_pattern.h"
#include "animation/writers.h"

namespace px::animation {

namespace {

// Picks the kind of output from the file name, checks the animation's settings and builds the
// matching writer. A frame number in the name is looked for before the extension, which is
// compared in lower case. The SingleFileWriter methods give the single-file writers one way to
// open, write and commit their target: OpenTarget must succeed before Write or CommitTarget is
// called, and the commit lets the target go.
std::string LowerExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension, while "a.b/C.PNG"
  // gives "png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char can hold.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

OutputKind KindOfOutput(const std::string& path) {
  // Comes first because a pattern such as f%04d.png would otherwise count as one animated PNG.
  if (HasFrameNumber(path)) return OutputKind::NumberedFrames;
  const std::string ext = LowerExtension(path);
  if (ext == "gif") return OutputKind::Gif;
  if (ext == "png" || ext == "apng") return OutputKind::Apng;
  if (ext == "webp") return OutputKind::WebP;
  if (ext == "webm") return OutputKind::WebM;
  if (ext == "mp4" || ext == "m4v") return OutputKind::Mp4;
  return OutputKind::Unknown;
}

// Also true for Unknown, so it does not tell whether the name can be written.
bool KeepsEveryDot(OutputKind kind) { return kind != OutputKind::WebM && kind != OutputKind::Mp4; }

// Does both halves in one call. Encode is const and fills only its own frame, while Put changes
// the writer and depends on order.
bool AnimationWriter::Add(const uint8_t* pixels, int index, std::string& error) {
  EncodedFrame frame;
  Encode(pixels, index, frame);
  return Put(frame, error);
}

std::unique_ptr<AnimationWriter> MakeAnimationWriter(const std::string& path, const AnimationInfo& info,
                                                     OpenOutput open, std::string& error) {
  if (info.Width <= 0 || info.Height <= 0) {
    error = "the animation has no pixels";
    return nullptr;
  }
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(info.Fps >= 0.1 && info.Fps <= 1000)) {
    error = "the frame rate must be 0.1 to 1000 frames a second";
    return nullptr;
  }
  if (info.Loop < 0 || info.Loop > 65535) {
    error = "the loop count must be 0 (for ever) to 65535";
    return nullptr;
  }
  switch (KindOfOutput(path)) {
    case OutputKind::Gif:
      // The only case that leaves the switch by break; it lands on the GIF size message at the
      // end.
      if (info.Width > 65535 || info.Height > 65535) break;
      return MakeGifWriter(path, info, std::move(open));
    case OutputKind::Apng: return MakeApngWriter(path, info, std::move(open));
    case OutputKind::WebP: return MakeWebPWriter(path, info, std::move(open), error);
    case OutputKind::WebM: return MakeVideoWriter(path, info, std::move(open), false, error);
    case OutputKind::Mp4: return MakeVideoWriter(path, info, std::move(open), true, error);
    case OutputKind::NumberedFrames: return MakeNumberedWriter(path, info, std::move(open), error);
    case OutputKind::Unknown:
      error = "cannot tell what to write from '" + path +
              "': name it .gif, .png, .webp, .webm or .mp4, or give a frame pattern such as frames/f%04d.png";
      return nullptr;
  }
  error = "'" + path + "': a GIF is at most 65535 pixels on a side";
  return nullptr;
}

bool SingleFileWriter::OpenTarget(std::string& error) {
  Target_ = Open_(Path_, error);
  return Target_ != nullptr;
}

bool SingleFileWriter::Write(const uint8_t* data, std::size_t size, std::string& error) {
  // An empty write succeeds without reaching the target.
  if (size == 0 || Target_->Write(data, size)) return true;
  error = Target_->WriteError();
  if (error.empty()) error = "cannot write '" + Path_ + "'";
  return false;
}

bool SingleFileWriter::CommitTarget(std::string& error) {
  const bool ok = Target_->Commit(error);
  // The target is dropped even when the commit failed, so nothing can be written or committed
  // after this call.
  Target_.reset();
  return ok;
}

bool SingleFileWriter::AllFramesPut(std::string& error) const {
  if (Put_ == Info_.Frames) return true;
  error = "'" + Path_ + "' was to hold " + std::to_string(Info_.Frames) + " frames but " + std::to_string(Put_) +
          " came";
  return false;
}

// Out must have room for one byte per bilevel pixel, otherwise for count times BytesPerPixel.
void ToGrey8(const uint8_t* pixels, std::size_t count, stereo::PixelFormat format, uint8_t* out) {
  if (format == stereo::PixelFormat::Bilevel)
    for (std::size_t i = 0; i < count; ++i) out[i] = pixels[i] ? 255 : 0;
  else
    std::copy(pixels, pixels + count * static_cast<std::size_t>(stereo::BytesPerPixel(format)), out);
}

// The difference of two rounded start times, so the delays sum to the rounded total. At 30 frames
// a second in hundredths they run 3, 4, 3; at 1000 the first is 0.
int FrameDelay(int index, double fps, int unitsPerSecond) {
  const auto at = [&](int i) { return std::llround(static_cast<double>(i) * unitsPerSecond / fps); };
  return static_cast<int>(at(index + 1) - at(index));
}

}  // namespace px::animation
