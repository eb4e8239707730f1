// Writing PNG chunks: big-endian numbers, and a chunk with its CRC.
#pragma once

#include <cstdint>
#include <vector>

namespace px::animation {

void PutBe32(std::vector<uint8_t>& out, uint32_t v);
void PutBe16(std::vector<uint8_t>& out, uint16_t v);
void PutPngChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, std::size_t size);
inline void PutPngChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutPngChunk(out, type, data.data(), data.size());
}

}  // namespace px::animation
