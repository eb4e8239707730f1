/*
 * Opens regular files and reads them through a byte budget fixed at opening. Read, Peek and the
 * stdio stream share one position: peeked bytes wait in a buffer that Read empties before it goes
 * back to the descriptor. The stream calls Read, so bytes peeked to recognise a format still reach
 * a library that reads the stream afterwards.
 */
#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/file_kind.h"

namespace px::files {

int OpenInput(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read '" + path + "': " + Reason(errno);
    return -1;
  }
  struct stat st {};
  // Asks the open descriptor, not the path, so the file checked is the one read even if the name
  // is changed meanwhile.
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

InputFile::~InputFile() {
  if (Stream_) std::fclose(Stream_);  // its close function closes nothing
  if (Fd_ >= 0) ::close(Fd_);
}

bool InputFile::Open(const std::string& path, std::string& error) {
  Path_ = path;
  Fd_ = OpenInput(path, error);
  if (Fd_ < 0) return false;
  struct stat st {};
  if (::fstat(Fd_, &st) != 0) {
    error = "cannot read '" + path + "': " + Reason(errno);
    return false;
  }
  Left_ = static_cast<uint64_t>(st.st_size);
  return true;
}

long InputFile::ReadFile(void* buf, std::size_t n) {
  if (Fd_ < 0) return -1;
  // Clamping to the budget keeps bytes appended after opening from being read.
  n = static_cast<std::size_t>(std::min<uint64_t>(n, Left_));
  if (n == 0) return 0;
  for (;;) {
    const ssize_t got = ::read(Fd_, buf, n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Errno_ = errno;
      return -1;
    }
    // A file cut short while it is read ends where it ends now.
    Left_ = got == 0 ? 0 : Left_ - static_cast<uint64_t>(got);
    return static_cast<long>(got);
  }
}

// May return fewer bytes than asked before the end: with 8 peeked bytes waiting, a request for 100
// gives 8, and the next call reads the file. Only 0 means the end.
long InputFile::Read(void* buf, std::size_t n) {
  if (PeekPos_ < Peeked_.size()) {
    n = std::min(n, Peeked_.size() - PeekPos_);
    std::memcpy(buf, Peeked_.data() + PeekPos_, n);
    PeekPos_ += n;
    return static_cast<long>(n);
  }
  return ReadFile(buf, n);
}

// Drops the bytes already read, then tops up the rest: after Peek(8) and a Read of 3, another
// Peek(8) keeps 5 and fetches 3. The returned reference is to the internal buffer, which the next
// Peek changes.
const std::vector<uint8_t>& InputFile::Peek(std::size_t n) {
  Peeked_.erase(Peeked_.begin(), Peeked_.begin() + static_cast<std::ptrdiff_t>(PeekPos_));
  PeekPos_ = 0;
  while (Peeked_.size() < n) {
    const std::size_t had = Peeked_.size();
    Peeked_.resize(n);
    const long got = ReadFile(Peeked_.data() + had, n - had);
    // Trims the buffer to what arrived; an error counts as no bytes.
    Peeked_.resize(had + static_cast<std::size_t>(std::max(got, 0L)));
    if (got <= 0) break;
  }
  return Peeked_;
}

std::string InputFile::Error() const { return "cannot read '" + Path_ + "': " + Reason(Errno_ != 0 ? Errno_ : EIO); }

// The stream keeps a pointer to this object, so it must not be used after the InputFile is gone.
// No seek function is given, so it can only be read forwards.
std::FILE* InputFile::Stream() {
  if (Stream_) return Stream_;
  cookie_io_functions_t io {};
  io.read = [](void* self, char* buf, std::size_t n) -> ssize_t {
    return static_cast<InputFile*>(self)->Read(buf, n);
  };
  Stream_ = ::fopencookie(this, "rb", io);
  return Stream_;
}

// Pieces hold at most 65536 bytes and are never empty. After a read error, each has already
// received the earlier pieces, so its result must be discarded on false.
bool ReadInPieces(const std::string& path, const std::function<void(const uint8_t*, std::size_t)>& each,
                  std::string& error) {
  InputFile file;
  if (!file.Open(path, error)) return false;
  std::vector<uint8_t> piece(64 * 1024);
  for (;;) {
    const long n = file.Read(piece.data(), piece.size());
    if (n < 0) {
      error = file.Error();
      return false;
    }
    if (n == 0) break;
    each(piece.data(), static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace px::files
