// Reading input files: regular files only, never a FIFO or a device that
// could block or never end, and never past the size a file has when it is
// opened, so a file under /proc that claims no size, or one that grows while
// it is read, still ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace px::files {

// Opens an input for reading: it must be a regular file (a symbolic link to
// one is fine). It is opened without blocking, so a FIFO or a device is
// refused at once instead of hanging or growing without end. Returns the
// descriptor, or -1 with a message naming the file: "cannot read 'X': it is
// a FIFO, not a regular file".
int OpenInput(const std::string& path, std::string& error);

// An input opened as OpenInput does, read up to its size at open.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  bool Open(const std::string& path, std::string& error);
  // Up to n bytes; 0 at the end; -1 on a read error (Error() says which).
  long Read(void* buf, std::size_t n);
  // The first bytes of what is left, up to n (fewer when the file is
  // shorter), without taking them: the next reads give them again.
  const std::vector<uint8_t>& Peek(std::size_t n);
  // Bytes still to be read, of the size at open.
  uint64_t Left() const { return Left_ + (Peeked_.size() - PeekPos_); }
  const std::string& Path() const { return Path_; }
  // "cannot read 'X': Input/output error", after a failed read.
  std::string Error() const;
  // A stdio stream over the reads above, for libraries that read a FILE
  // (libpng, libjpeg); closed with the InputFile.
  std::FILE* Stream();

 private:
  long ReadFile(void* buf, std::size_t n);
  std::string Path_;
  int Fd_ = -1;
  int Errno_ = 0;
  uint64_t Left_ = 0;  // of the file itself, past the peeked bytes
  std::vector<uint8_t> Peeked_;
  std::size_t PeekPos_ = 0;
  std::FILE* Stream_ = nullptr;
};

// Opens an input as InputFile does and hands its bytes to each piece by
// piece, through one buffer of a fixed size, so memory does not grow with
// the file. False with a message naming the file when it cannot be read.
bool ReadInPieces(const std::string& path, const std::function<void(const uint8_t*, std::size_t)>& each,
                  std::string& error);

}  // namespace px::files
