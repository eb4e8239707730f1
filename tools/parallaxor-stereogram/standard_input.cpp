/*
 * Copies standard input into a memory file and gives out a path to it under /proc/self/fd. Read
 * must succeed before Path is used, and the object must outlive every open of that path, since its
 * descriptor is what the path names. Named then hides the path in messages.
 */
#include "parallaxor-stereogram/standard_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "image_input/grey_image.h"

namespace px::stereogram_tool {
namespace {

// The most standard input may bring: a 16-bit PGM of the largest size a
// depth image may have, and a megabyte for its header.
constexpr std::size_t MaxStandardInput =
    static_cast<std::size_t>(image::MaxImagePixels) * 2 + (std::size_t{1} << 20);

// A write may take only part of the data, so this goes on from where it stopped and retries when a
// signal interrupts.
bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

StandardInputCopy::~StandardInputCopy() {
  if (Fd_ >= 0) ::close(Fd_);
}

bool StandardInputCopy::Read(std::string& error) {
  Fd_ = ::memfd_create("standard-input", MFD_CLOEXEC);
  if (Fd_ < 0) {
    error = "cannot keep standard input: " + std::string(std::strerror(errno));
    return false;
  }
  std::size_t total = 0;
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read standard input: " + std::string(std::strerror(errno));
      return false;
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
    // Tested before the write, so the copy itself never grows past the limit.
    if (total > MaxStandardInput) {
      error = "standard input holds more than " + std::to_string(MaxStandardInput >> 20) +
              " MB: too large for a depth picture";
      return false;
    }
    if (!WriteAll(Fd_, buf, static_cast<std::size_t>(n))) {
      error = "cannot keep standard input: " + std::string(std::strerror(errno));
      return false;
    }
  }
  if (total == 0) {
    error = "standard input is empty: pipe a depth image or .RLE picture in";
    return false;
  }
  // Opening this path gives a new file description that starts at offset 0, so the copy needs no
  // rewind after the writes.
  Path_ = "/proc/self/fd/" + std::to_string(Fd_);
  return true;
}

std::string StandardInputCopy::Named(std::string error) const {
  const std::string quoted = "'" + Path_ + "'";
  // The search resumes at the replaced spot; the new words hold no quotes, so they cannot match
  // again.
  for (std::size_t at = error.find(quoted); at != std::string::npos; at = error.find(quoted, at))
    error.replace(at, quoted.size(), "standard input");
  return error;
}

}  // namespace px::stereogram_tool
