// Where an encoded picture goes, piece by piece, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace px::stereo {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False when the bytes could not be written; nothing more is sent then.
  virtual bool Write(const uint8_t* data, std::size_t size) = 0;
  bool Write(const std::vector<uint8_t>& bytes) { return bytes.empty() || Write(bytes.data(), bytes.size()); }
};

// Collects everything in memory; for tests and small pictures.
class MemorySink : public ByteSink {
 public:
  bool Write(const uint8_t* data, std::size_t size) override {
    Bytes.insert(Bytes.end(), data, data + size);
    return true;
  }
  std::vector<uint8_t> Bytes;
};

}  // namespace px::stereo
