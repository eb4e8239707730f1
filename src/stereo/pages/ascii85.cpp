/*
 * Packs each 4-byte group, most significant byte first, into five base-85 characters, or a single
 * 'z' for a zero group, and wraps the text through one local writer that tracks the column.
 */
#include "stereo/pages/ascii85.h"

namespace px::stereo::pages {

void AppendAscii85Lines(const uint8_t* data, std::size_t size, std::vector<uint8_t>& out) {
  constexpr std::size_t LineLength = 76;
  // Five characters a group at most, a newline a line, a space for a line
  // that would start with '%'.
  const std::size_t groups = size / 4;
  out.reserve(out.size() + groups * 5 + (groups * 5 / LineLength + 1) * 2 + 1);
  std::size_t column = 0;
  auto put = [&](uint8_t c) {
    // '%' is an ordinary digit here ('!' is 33 and '%' is 37, so digit 4); the added space counts
    // towards the 76.
    if (column == 0 && c == '%') {
      out.push_back(' ');
      ++column;
    }
    out.push_back(c);
    if (++column >= LineLength) {
      out.push_back('\n');
      column = 0;
    }
  };
  for (std::size_t g = 0; g < groups; ++g) {
    const uint8_t* p = data + 4 * g;
    uint32_t v = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                 static_cast<uint32_t>(p[2]) << 8 | p[3];
    if (v == 0) {
      put('z');
      continue;
    }
    uint8_t group[5];
    for (int k = 4; k >= 0; --k) {
      group[k] = static_cast<uint8_t>('!' + v % 85);
      v /= 85;
    }
    for (uint8_t c : group) put(c);
  }
  // A full line already has its newline; a second would leave a blank line.
  if (column > 0 || out.empty() || out.back() != '\n') out.push_back('\n');
}

}  // namespace px::stereo::pages
