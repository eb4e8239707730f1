// Frames from still pictures: a list of files, or a numbered pattern.
#include <sys/stat.h>
#include <unistd.h>

#include "animation/frame_pattern.h"
#include "animation/sources.h"
#include "files/input_file.h"
#include "image_input/grey_image.h"

namespace px::animation {
namespace {

// Hands out one ticket per path, in list order. A ticket gets its path and an empty map, so no
// picture is decoded here; Next_ serves as both position and frame index.
class FileFrames : public FrameSource {
 public:
  explicit FileFrames(std::vector<std::string> paths) : Paths_(std::move(paths)) {}

  int Count() const override { return static_cast<int>(Paths_.size()); }

  Step Next(FrameTicket& ticket, std::string&) override {
    if (Next_ >= Paths_.size()) return Step::End;
    ticket.Index = static_cast<int>(Next_);
    ticket.Path = Paths_[Next_];
    ticket.Name = FrameName(ticket.Index, ticket.Path);
    ticket.Map = {};
    ++Next_;
    return Step::Frame;
  }

 private:
  std::vector<std::string> Paths_;
  std::size_t Next_ = 0;
};

// Anything stat can reach counts, a directory too; a failed stat for whatever reason counts as
// absent. Whether the file can be opened is tested later, in OpenFileFrames.
bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::unique_ptr<FrameSource> OpenFileFrames(const std::vector<std::string>& paths, std::string& error) {
  if (paths.empty()) {
    error = "no depth frames were given";
    return nullptr;
  }
  // Every file is checked before anything is rendered, so a name mistyped
  // at the end does not cost a half-written animation.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::string why;
    const int fd = files::OpenInput(paths[i], why);
    if (fd < 0) {
      error = FrameName(static_cast<int>(i), paths[i]) + ": " + why;
      return nullptr;
    }
    // Only the opening is tested. Closing at once keeps a long list from using up the process's
    // file descriptors.
    close(fd);
  }
  return std::make_unique<FileFrames>(paths);
}

std::unique_ptr<FrameSource> OpenPatternFrames(const std::string& pattern, std::string& error) {
  FramePattern p;
  // Parse returns false and leaves error alone when the pattern merely lacks a number, so the text
  // below is set only if error is still empty. Callers need to pass error in empty.
  if (!p.Parse(pattern, error)) {
    if (error.empty()) error = "'" + pattern + "' has no frame number";
    return nullptr;
  }
  constexpr long FirstTried = 4;  // frames may start at 0 .. 4
  long first = 0;
  while (first <= FirstTried && !Exists(p.Name(first))) ++first;
  // The search leaves first at 5 when none of the numbers 0 to 4 has a file.
  if (first > FirstTried) {
    error = "no file matches '" + pattern + "' (looked for " + p.Name(0) + " to " + p.Name(FirstTried) + ")";
    return nullptr;
  }
  std::vector<std::string> paths;
  // The run ends at the first gap: with files 1, 2 and 4 present, only 1 and 2 become frames.
  for (long n = first; Exists(p.Name(n)); ++n) paths.push_back(p.Name(n));
  return OpenFileFrames(paths, error);
}

std::unique_ptr<FrameSource> OpenFrames(const std::vector<std::string>& inputs, std::string& error) {
  if (inputs.empty()) {
    error = "no depth frames were given";
    return nullptr;
  }
  if (inputs.size() > 1) return OpenFileFrames(inputs, error);
  const std::string& input = inputs[0];
  // An existing file wins over the pattern reading, so a picture really named "a%d.png" opens as
  // itself. HasFrameNumber also accepts a malformed %, which Parse then reports.
  if (HasFrameNumber(input) && !Exists(input)) return OpenPatternFrames(input, error);
  // One file: a still picture, an animation or a video, by its first bytes.
  std::string why;
  const int fd = files::OpenInput(input, why);
  if (fd < 0) {
    error = why;
    return nullptr;
  }
  unsigned char head[8] = {};
  // A short file gives fewer than 8 bytes and a failed read gives -1, so each test below checks
  // got before it trusts head.
  const ssize_t got = read(fd, head, sizeof head);
  close(fd);
  static const unsigned char pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got >= 6 && (std::string(reinterpret_cast<char*>(head), 6) == "GIF87a" ||
                   std::string(reinterpret_cast<char*>(head), 6) == "GIF89a"))
    return OpenGifFrames(input, error);
  if (got == 8 && std::equal(head, head + 8, pngSig))
    return IsAnimatedPng(input) ? OpenApngFrames(input, error) : OpenFileFrames(inputs, error);
  // FF D8 starts a JPEG; P1 to P6 start the netpbm pictures.
  const bool still = (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) ||
                     (got >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6');
  if (still) return OpenFileFrames(inputs, error);
  // Whatever matched nothing above ends up here, an empty file included.
  return OpenVideoFrames(input, error);
}

}  // namespace px::animation
