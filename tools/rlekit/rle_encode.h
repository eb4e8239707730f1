// The .RLE writer: a grid of depth samples becomes the smallest token stream
// the format allows for its runs, framed by the title line and the repeat
// bytes, wrapped into lines of 78 characters and closed by the checksum
// character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace px::rlekit {

// Depth samples 0..63, row by row: 512 / H samples a line, 512 / V lines.
struct DepthGrid {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Depth;
};

struct EncodeResult {
  std::vector<uint8_t> Bytes;
  long LiteralTokens = 0;
  long ReferenceTokens = 0;
  // How the stream was changed to get a usable checksum character, if it was.
  std::string Adjustment;
};

// The repeat factors a file can hold: the divisors of 512 up to 128.
bool IsRepeatFactor(int n);

// Why a title cannot be stored, or empty when it can: 1..255 bytes, the first
// 14 or more, the others 32 or more (a lower byte would end the title line).
std::string TitleProblem(std::string_view title);

// Encodes the grid; false with a reason in error when it cannot.
bool EncodeRle(const DepthGrid& grid, std::string_view title, int hRepeat, int vRepeat, EncodeResult& result,
               std::string& error);

}  // namespace px::rlekit
