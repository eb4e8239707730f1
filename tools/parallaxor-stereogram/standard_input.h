// Standard input as the command's input: a file or a pipe, copied into an
// anonymous file in memory, so that the readers, which take regular files
// only, read it as they read any file.
#pragma once

#include <string>

namespace px::stereogram_tool {

// What names standard input as the input.
inline const std::string StandardInput = "-";

class StandardInputCopy {
 public:
  StandardInputCopy() = default;
  StandardInputCopy(const StandardInputCopy&) = delete;
  StandardInputCopy& operator=(const StandardInputCopy&) = delete;
  ~StandardInputCopy();

  // Reads standard input to its end. False with a one-line reason when it
  // cannot be read, is empty, or holds more than any depth picture (so a
  // stream without end cannot fill memory).
  bool Read(std::string& error);
  // A path the readers can open (under /proc/self/fd).
  const std::string& Path() const { return Path_; }
  // error with the copy's path put back as "standard input".
  std::string Named(std::string error) const;

 private:
  int Fd_ = -1;
  std::string Path_;
};

}  // namespace px::stereogram_tool
