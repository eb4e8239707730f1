#include "imaging/screen_renderers.h"

#include <algorithm>

#include "imaging/random_dots.h"
#include "platform/vga_palette.h"

namespace px {
namespace {

// Hand-overs at the start of a file that are not drawn.
constexpr int16_t HiddenHandOvers = 28;
constexpr int SamplesPerLine = 512;
constexpr int AnaglyphColumns = 511;
constexpr int AnaglyphLeft = 64;

// By DotRow value: no dot, field dot only, shifted dot only, both.
constexpr uint8_t RedGreenColours[4] = {vga::Black, vga::LightRed, vga::LightGreen, vga::Yellow};
constexpr uint8_t RedBlueColours[4] = {vga::Black, vga::LightRed, vga::LightBlue, vga::LightMagenta};

}  // namespace

void RenderWhiteBlack(Program& p) {
  if (p.Reader.LineCounter < HiddenHandOvers) return;
  SynthState& s = p.Synth;
  const auto& line = p.Reader.DepthLine;
  FillRandomStrip(p, 0);
  // CopyDot for each sample, sample x writing position StripWidth + x. Every
  // position is written once and only from a position to its left, so the
  // copies can all be made before the columns are drawn: each column shows
  // the dot it would show drawn between the copies (columns below StripWidth
  // are the strip, the others were copied StripWidth columns earlier).
  // The row holds 1281 dots, far more than any screen is wide.
  const int columns = std::min<int>(p.App.ScreenMaxX - 1, static_cast<int>(s.DotRow.size()));
  CopyDots(s, std::min(columns, SamplesPerLine), [&](int x) { return line[x] / 2; });
  const int16_t row = p.Render.ScreenRow;
  const uint8_t* dots = s.DotRow.data();
  Graphics& g = p.M.Gfx;
  for (int x = 0; x < columns; ++x) g.PutPixel(x, row, static_cast<uint8_t>(dots[x] * vga::White));
  ++p.Render.ScreenRow;
}

void RenderAnaglyph(Program& p) {
  if (p.Reader.LineCounter < HiddenHandOvers) return;
  SynthState& s = p.Synth;
  const auto& line = p.Reader.DepthLine;
  FillRandomStrip(p, p.App.ScreenMaxX);
  const uint8_t* colours = p.App.RedGreen ? RedGreenColours : RedBlueColours;
  const int16_t row = p.Render.ScreenRow;
  uint8_t* dots = s.DotRow.data();
  Graphics& g = p.M.Gfx;
  for (int i = 0; i < AnaglyphColumns; ++i) {
    // Entries right of i are still the random field; for a shift of 0 the
    // test sees the entry's own dot.
    const int shift = line[i] / 2;
    dots[i] |= static_cast<uint8_t>((dots[i + shift] == 1) << 1);
    g.PutPixel(AnaglyphLeft + i, row, colours[dots[i] & 3]);
  }
  ++p.Render.ScreenRow;
}

}  // namespace px
