// Rows of a picture as one zlib stream, made a band at a time: each row a
// filter byte 0 and its samples (black and white packed 8 dots to a byte),
// each band compressed on its own as raw deflate closed with a sync flush
// (the last band ends the stream), the Adler-32 checks of the bands combined
// in order. The bytes are those of a PNG's image data, and what a PDF or
// PostScript Flate filter with a PNG predictor reads. Any thread may
// compress any band; only Add runs in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stereo/raster_encoder.h"

namespace px::stereo {

class BandStream {
 public:
  // alignment 1: the pieces are as deflate makes them. alignment 4: the
  // head and every band are a whole number of 4-byte groups (padded with
  // empty stored blocks), so each can be turned into ASCII85 on its own.
  explicit BandStream(const RasterInfo& info, int alignment = 1);

  // Samples of one row (without the filter byte), and how they are counted
  // in a PNG predictor's parameters.
  std::size_t RowBytes() const { return RowBytes_; }
  int Colours() const;
  int BitsPerComponent() const;

  // The stream's first bytes: the zlib header, and padding when aligned.
  std::vector<uint8_t> Head() const;

  // Packs one row of pixels (Width x BytesPerPixel bytes) as row `row` of
  // a band into raw, which grows to hold it.
  void PackRow(const uint8_t* pixels, int row, std::vector<uint8_t>& raw) const;

  // Compresses rows of pixels (Width x BytesPerPixel bytes each) into out
  // from offset front on (what lies before it is left for the caller's
  // framing); out ends where the band does. Sets band.Check and RawLength
  // and keeps its working buffers in band.Raw and band.Codec. With pixels
  // null the rows are those PackRow put into band.Raw, rows 0 to rows - 1.
  void Compress(const uint8_t* pixels, int rows, bool last, EncodedBand& band, std::vector<uint8_t>& out,
                std::size_t front = 0) const;

  // Takes in a band's check, in order.
  void Add(const EncodedBand& band);

  // The Adler-32 of all rows so far, most significant byte first: the
  // stream's last four bytes.
  std::array<uint8_t, 4> Tail() const;

 private:
  RasterInfo Info_;
  int Alignment_;
  std::size_t RowBytes_ = 0;
  uint32_t Adler_ = 1;  // the Adler-32 of nothing
};

}  // namespace px::stereo
