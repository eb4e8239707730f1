/*
 * Appends big-endian numbers and PNG chunks to a byte vector; a chunk is its data length, type,
 * data and CRC.
 */
#include "animation/png_chunks.h"

#include <zlib.h>

namespace px::animation {

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutBe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void PutPngChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, std::size_t size) {
  PutBe32(out, static_cast<uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  // The CRC covers the type and the data but not the length, hence start and the 4 added to size.
  PutBe32(out, static_cast<uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), out.data() + start, size + 4)));
}

}  // namespace px::animation
