/*
 * Expands each text cell into an 8 x 16 block of palette indices, with the shape from the font and
 * both colours from the attribute byte.
 */
#include "platform/frontend/window/text_rasteriser.h"

#include "platform/screen_fonts.h"

namespace px {

bool ScreenHasBlink(const TextScreen& screen) {
  for (const Cell& c : screen.Cells())
    if (c.Attr & 0x80) return true;
  return false;
}

void RasteriseText(const TextScreen& screen, bool blinkVisible, uint8_t* out) {
  const auto& cells = screen.Cells();
  for (int row = 0; row < TextScreen::Rows; ++row) {
    for (int col = 0; col < TextScreen::Cols; ++col) {
      Cell cell = cells[row * TextScreen::Cols + col];
      const uint8_t* glyph = Glyph8x16(cell.Ch);
      uint8_t fore = cell.Attr & 0x0F;
      uint8_t back = (cell.Attr >> 4) & 0x07;
      bool showFore = !(cell.Attr & 0x80) || blinkVisible;
      for (int y = 0; y < 16; ++y) {
        uint8_t bits = showFore ? glyph[y] : 0;
        // Row 1, column 2 starts at 16 * 640 + 16 = 10256.
        uint8_t* p = out + (row * 16 + y) * TextPixelsWide + col * 8;
        // Bit 7 of a glyph byte is the leftmost pixel.
        for (int x = 0; x < 8; ++x) p[x] = (bits >> (7 - x)) & 1 ? fore : back;
      }
    }
  }
}

}  // namespace px
