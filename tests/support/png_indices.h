// Reading PNGs back in the tests: a palette or grey image as its raw sample
// values (palette indices for a palette image), and its palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace px::test {

using PngColour = std::array<uint8_t, 3>;  // red, green, blue

// False with a message in error when the file is missing or no PNG. With
// palette given, it receives the PLTE entries (none for a grey image).
bool ReadPngIndices(const std::string& path, int& width, int& height, std::vector<uint8_t>& values,
                    std::string& error, std::vector<PngColour>* palette = nullptr);

}  // namespace px::test
