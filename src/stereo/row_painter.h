// Builds the rows of a picture, one at a time, on one thread: depth row,
// chains, pattern, filtering down, and the output's pixel format; or the
// two eye images of an anaglyph row.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "stereo/anaglyph_row.h"
#include "stereo/depth_map.h"
#include "stereo/picture_colours.h"
#include "stereo/row_builder.h"
#include "stereo/stereogram.h"

namespace px::stereo {

// The geometry rows are built at: the output's, N times finer across when
// oversampled.
Geometry BuiltGeometry(const StereogramSettings& s);

// Writes one pixel of 0xRRGGBB (grey in all three), or a palette index for
// Indexed, in the format; returns the position after it.
inline uint8_t* StorePixel(uint32_t v, PixelFormat format, uint8_t* out) {
  switch (format) {
    case PixelFormat::Bilevel: *out++ = static_cast<uint8_t>((v & 0xFF) >= 128); break;
    case PixelFormat::Grey8:
    case PixelFormat::Indexed: *out++ = static_cast<uint8_t>(v); break;
    case PixelFormat::Rgb8:
      *out++ = static_cast<uint8_t>(v >> 16);
      *out++ = static_cast<uint8_t>(v >> 8);
      *out++ = static_cast<uint8_t>(v);
      break;
  }
  return out;
}

// What one thread needs to build rows: its own chains and scratch space.
// tables are those of BuiltGeometry.
class RowPainter {
 public:
  RowPainter(const DepthMap& map, const StereogramSettings& s, const DepthTables& tables, PixelFormat format);

  // Row y of the picture, Width pixels in the format.
  void Paint(int y, uint8_t* out);

 private:
  bool PlainDots() const { return S_.Dots.What == Pattern::Kind::Dots && S_.Oversample == 1; }
  bool FineDots() const { return S_.Dots.What == Pattern::Kind::Dots && S_.Oversample > 1; }
  void FilterDown(uint8_t* out) const;
  void FilterDownDots(uint8_t* out) const;
  void PaintAnaglyph(int y, uint8_t* out, RowRandom& rng);

  const StereogramSettings& S_;
  PixelFormat Format_;
  int Wide_;  // pixels a row is built with
  DepthSampler Sampler_;
  RowBuilder Builder_;
  std::unique_ptr<AnaglyphRow> Anaglyph_;
  // For Indexed: the picture's colours, and a colour pattern that draws
  // their indices in place of the colours (the same draws).
  PictureColours Colours_;
  Pattern IndexDots_;
  RandomPatternRow Random_;  // a random pattern's draws (indices when IndicesInPlace_)
  bool IndicesInPlace_ = false;
  std::vector<float> Scratch_;
  std::vector<uint8_t> Dots_;      // a dot a column of the output
  std::vector<uint8_t> FineDots_;  // a dot a built pixel, when oversampled
  std::vector<uint32_t> Pattern_, Values_, Left_, Right_;
};

}  // namespace px::stereo
