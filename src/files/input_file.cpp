#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace px::files {
namespace {

std::string Reason(int err) { return std::strerror(err); }

// What a file of this mode is, for messages.
const char* KindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  return "a special file";
}

}  // namespace

int OpenInput(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read '" + path + "': " + Reason(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = "cannot read '" + path + "': " + Reason(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "cannot read '" + path + "': it is " + KindName(st.st_mode) +
            (S_ISDIR(st.st_mode) ? "" : ", not a regular file");
    ::close(fd);
    return -1;
  }
  // Reads of a regular file never wait; the flag is dropped all the same.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool ReadInPieces(const std::string& path, const std::function<void(const uint8_t*, std::size_t)>& each,
                  std::string& error) {
  const int fd = OpenInput(path, error);
  if (fd < 0) return false;
  std::vector<uint8_t> piece(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read '" + path + "': " + Reason(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    each(piece.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  return ReadInPieces(path, [&](const uint8_t* data, std::size_t n) { bytes.insert(bytes.end(), data, data + n); },
                      error);
}

}  // namespace px::files
