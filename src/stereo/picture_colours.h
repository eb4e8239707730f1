// The colours a stereogram can hold, when they are few: then the picture is
// written as palette indices at the fewest bits a pixel that hold them (a
// six-colour picture at 4 bits instead of 24), which shrinks what the
// compressor has to read as much as the file.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "stereo/stereogram.h"

namespace px::stereo {

struct PictureColours {
  // Every colour the picture may hold (0xRRGGBB), at most 256; empty when a
  // palette would gain nothing (plain dots, textures, oversampled colours,
  // more than 16 grey levels) or does not fit.
  std::vector<uint32_t> Palette;
  // For grey pictures the index of each grey level; for anaglyphs the
  // index of each eye's level, the pixel's index being
  // left * EyeLevels + right.
  std::array<uint8_t, 256> GreyIndex{};
  int EyeLevels = 0;
};

// What PictureRaster uses when settings.Indexed is set.
PictureColours ColoursOf(const StereogramSettings& settings);

}  // namespace px::stereo
