// A texture fitted to the strip of a stereogram: scaled so that one tile is
// as wide as the pattern asks (one far-plane separation unless told
// otherwise), its aspect kept.
#pragma once

#include <string>

#include "stereo/geometry.h"
#include "stereo/pattern.h"

namespace px::stereo {

// The width in dots one tile takes in a picture at the geometry: the far
// separation, the width asked for, or the texture's own.
int TileWidth(const Pattern& pattern, const Geometry& geometry);

// The most pixels a fitted texture may hold (a quarter of a gigabyte).
inline constexpr long long MaxFittedTexturePixels = 1LL << 26;

// Empty when the texture can be fitted to a tile tileWidth dots wide for a
// picture rows high; otherwise the reason (a tile above the limit above).
std::string CheckTextureFit(const ColourTexture& texture, int tileWidth, int rows);

// The texture scaled to tileWidth dots across and its height in proportion,
// wrapping round at its edges so that a seamless tile stays seamless: a
// cubic reconstruction, and a Lanczos window over the source pixels each dot
// covers when it shrinks. Only the first `rows` rows are made when the tile
// is taller than the picture (no row beyond them is ever shown).
// FittedFrame gives its size with every pixel 0; FitTextureRows makes rows
// y0 to y1 of it in place. Rows may be made in any order, side by side on
// any threads (each call has working space of its own), and come out the
// same however they are grouped.
ColourTexture FittedFrame(const ColourTexture& texture, int tileWidth, int rows);
void FitTextureRows(const ColourTexture& texture, int tileWidth, ColourTexture& fitted, int y0, int y1);

}  // namespace px::stereo
