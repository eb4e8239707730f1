// Image writers that take a picture a band of rows at a time. Bands are
// encoded independently (so threads can encode them side by side) and then
// put out in order; memory grows with the width of a band, never with the
// height of the picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace px::stereo {

enum class PixelFormat {
  Bilevel,  // one byte per pixel: 0 black, 1 white
  Grey8,    // one byte per pixel: 0 black .. 255 white
  Rgb8,     // three bytes per pixel
  Indexed,  // one byte per pixel: an index into RasterInfo::Palette
};

int BytesPerPixel(PixelFormat format);

// The fewest bits a pixel (1, 2, 4 or 8) that hold an index into so many
// colours.
int IndexBits(std::size_t colours);

struct RasterInfo {
  int Width = 0;
  int Height = 0;
  double Dpi = 0;  // 0: no resolution is recorded
  PixelFormat Format = PixelFormat::Bilevel;
  std::vector<uint32_t> Palette;  // 0xRRGGBB, 1 to 256 of them, for Indexed
};

// One band, encoded: the bytes it takes in the file.
struct EncodedBand {
  std::vector<uint8_t> Bytes;
  uint32_t Check = 0;        // the format's running check of the band's data
  std::size_t RawLength = 0; // bytes the check covers
  // Working memory the encoder keeps with the band, reused by the next band
  // encoded into the same one: large buffers allocated afresh for every
  // band cost more than the encoding when many threads do it.
  std::vector<uint8_t> Raw;
  std::vector<uint8_t> Scratch;  // for an encoder that turns compressed bytes into text
  std::shared_ptr<void> Codec;
};

class RasterEncoder {
 public:
  virtual ~RasterEncoder() = default;
  // The bytes before the first band.
  virtual std::vector<uint8_t> Header() = 0;
  // Encodes rows of pixels (Width x BytesPerPixel bytes each). May run on
  // any thread, for any band, at the same time as other calls to it. An
  // encoder that TakesRows also takes pixels null: the band's rows are then
  // those handed to TakeRow before.
  virtual void EncodeBand(const uint8_t* pixels, int rows, bool last, EncodedBand& band) const = 0;
  // Whether the encoder takes a band's rows one at a time as they are made
  // (TakeRow, then EncodeBand with null pixels), so that the band's pixels
  // need not be held whole: only their packed form is.
  virtual bool TakesRows() const { return false; }
  // Row `row` (0 for the band's first) of the band encoded next into band.
  virtual void TakeRow(const uint8_t* /*pixels*/, int /*row*/, EncodedBand& /*band*/) const {}
  // Takes note of a band as it is put out; called once per band, in order,
  // before its Bytes are written. An encoder that gathers the picture
  // elsewhere may take the Bytes, leaving nothing to write.
  virtual void Account(EncodedBand& band) = 0;
  // The bytes after the last band.
  virtual std::vector<uint8_t> Trailer() = 0;
};

// PNG: Bilevel as 1-bit grey, Grey8 as 8-bit grey, Rgb8 as 8-bit RGB,
// Indexed as a palette image at IndexBits of its palette; the
// resolution in a pHYs chunk. Deflate made for stereogram rows: fast and
// greedy, for rows that repeat one separation back.
std::unique_ptr<RasterEncoder> MakePngEncoder(const RasterInfo& info);

// Binary PGM (Bilevel and Grey8) or PPM (Rgb8, and Indexed, its palette's
// colours), 8 bits.
std::unique_ptr<RasterEncoder> MakePnmEncoder(const RasterInfo& info);

}  // namespace px::stereo
