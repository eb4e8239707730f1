// Reading input files: regular files only, never a FIFO or a device that
// could block or never end, in pieces of a fixed size.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Opens an input as OpenInput does and hands its bytes to each piece by
// piece, through one buffer of a fixed size, so memory does not grow with
// the file. False with a message naming the file when it cannot be read.
bool ReadInPieces(const std::string& path, const std::function<void(const uint8_t*, std::size_t)>& each,
                  std::string& error);

// Reads a whole file, as ReadInPieces does.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace px::files
