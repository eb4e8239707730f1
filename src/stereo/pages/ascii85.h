// ASCII85 text of whole 4-byte groups, in lines a PostScript document
// reader takes for data: at most 76 characters, none starting with '%'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace px::stereo::pages {

// Appends the text of size bytes (a multiple of 4) to out, starting a line
// and ending with a newline, so pieces made apart join into one text.
void AppendAscii85Lines(const uint8_t* data, std::size_t size, std::vector<uint8_t>& out);

}  // namespace px::stereo::pages
