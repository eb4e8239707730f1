// Words for messages about files: what kind a file is, and why a call failed.
#pragma once

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace px::files {

inline std::string Reason(int err) { return std::strerror(err); }

// What a file of this mode is: "a directory", "a FIFO", ...
inline const char* KindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  return "a special file";
}

}  // namespace px::files
