// What the free pixels of a stereogram are made of: black and white dots,
// grey levels, colours from a palette, or a tiled texture. Linked pixels
// copy their partner whatever the pattern.
#pragma once

#include <cstdint>
#include <vector>

namespace px::stereo {

// A full-colour picture, 0xRRGGBB per pixel, row by row.
struct ColourTexture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Rgb;
};

struct Pattern {
  enum class Kind {
    Dots,     // black and white, white with probability Density / 256
    Grey,     // Levels evenly spaced grey levels, black to white
    Palette,  // the Colours, equally likely
    Texture,  // the texture, tiled from the top left corner
  } What = Kind::Dots;
  // How wide one tile of a texture is in the picture. A tile narrower than
  // the far-plane separation repeats inside the strip and gives the eyes
  // false matches; a wider one leaves a seam once per strip.
  enum class TileFit {
    FarSeparation,  // scaled (aspect kept) to one far-plane separation
    Width,          // scaled to TileWidth dots
    Own,            // the texture's own size, for textures made for the picture
  } Fit = TileFit::FarSeparation;
  int TileWidth = 0;
  uint8_t Density = 125;
  int Levels = 8;
  std::vector<uint32_t> Colours;
  const ColourTexture* Texture = nullptr;

  bool IsColour() const { return What == Kind::Palette || What == Kind::Texture; }
};

// count colours evenly spread round the colour wheel, alternately light and
// dark so that neighbours in hue differ in brightness too.
std::vector<uint32_t> SpreadColours(int count);

inline uint32_t GreyColour(uint8_t g) { return static_cast<uint32_t>(g) * 0x010101u; }

}  // namespace px::stereo
