// The band stream read back with zlib: pieces compressed apart (out of
// order, any band size) join into one zlib stream whose data are the rows as
// a PNG predictor takes them, checked by its Adler-32; aligned, every piece
// is whole 4-byte groups; rows packed one at a time make the same pieces.
#include "stereo/band_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace px::stereo {
namespace {

// The rows as the predictor wants them, worked out bit by bit: a 0 before
// each row, black and white dots 8 to a byte from the high bit (palette
// indices of 1, 2 or 4 bits likewise), the last byte's unused bits 0.
std::vector<uint8_t> ExpectedData(const RasterInfo& info, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  const int bpp = BytesPerPixel(info.Format);
  for (int y = 0; y < info.Height; ++y) {
    out.push_back(0);
    const uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * info.Width * bpp;
    const int bits = info.Format == PixelFormat::Bilevel   ? 1
                     : info.Format == PixelFormat::Indexed ? IndexBits(info.Palette.size())
                                                           : 8;
    if (bits == 8) {
      out.insert(out.end(), row, row + static_cast<std::size_t>(info.Width) * bpp);
      continue;
    }
    std::vector<uint8_t> packed(static_cast<std::size_t>((info.Width * bits + 7) / 8), 0);
    for (int x = 0; x < info.Width; ++x)
      for (int k = 0; k < bits; ++k)
        if (row[x] >> (bits - 1 - k) & 1) {
          const int at = x * bits + k;
          packed[static_cast<std::size_t>(at / 8)] |= static_cast<uint8_t>(0x80 >> (at % 8));
        }
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

TEST(BandStream, PiecesMadeApartJoinIntoOneZlibStreamOfTheRows) {
  struct Case {
    PixelFormat Format;
    int Width, Height, BandRows;
    std::size_t Colours = 0;  // for Indexed
  };
  const Case cases[] = {
      {PixelFormat::Bilevel, 13, 9, 1},  {PixelFormat::Bilevel, 64, 20, 7}, {PixelFormat::Bilevel, 1001, 5, 5},
      {PixelFormat::Bilevel, 4000, 140, 140},  // 70140 bytes a band: more than one stored block holds
      {PixelFormat::Grey8, 31, 17, 4},   {PixelFormat::Rgb8, 50, 33, 8},    {PixelFormat::Rgb8, 3, 1, 1},
      {PixelFormat::Indexed, 13, 9, 2, 2}, {PixelFormat::Indexed, 31, 6, 4, 3}, {PixelFormat::Indexed, 35, 5, 2, 6},
      {PixelFormat::Indexed, 2, 3, 1, 16}, {PixelFormat::Indexed, 40, 7, 3, 200},
  };
  for (const Case& c : cases)
    for (int alignment : {1, 4}) {
      SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) + " format " +
                   std::to_string(static_cast<int>(c.Format)) + " alignment " + std::to_string(alignment));
      const RasterInfo info{c.Width, c.Height, 300, c.Format, std::vector<uint32_t>(c.Colours, 0x123456u)};
      std::vector<uint8_t> pixels(static_cast<std::size_t>(c.Width) * c.Height * BytesPerPixel(c.Format));
      std::mt19937 rng(static_cast<unsigned>(c.Width + c.Height));
      for (uint8_t& p : pixels)
        p = static_cast<uint8_t>(c.Format == PixelFormat::Bilevel ? rng() & 1 : c.Colours ? rng() % c.Colours : rng() % 8);

      BandStream stream(info, alignment);
      const int bands = (c.Height + c.BandRows - 1) / c.BandRows;
      std::vector<EncodedBand> encoded(static_cast<std::size_t>(bands));
      std::vector<std::vector<uint8_t>> pieces(static_cast<std::size_t>(bands));
      const std::size_t rowBytes = static_cast<std::size_t>(c.Width) * BytesPerPixel(c.Format);
      for (int b = bands - 1; b >= 0; --b) {
        const auto i = static_cast<std::size_t>(b);
        stream.Compress(pixels.data() + rowBytes * i * c.BandRows, std::min(c.BandRows, c.Height - b * c.BandRows),
                        b == bands - 1, encoded[i], pieces[i]);
      }
      // Rows handed over one at a time (into one band reused in turn, as a
      // building thread does, the short last band after a full one) make
      // the same pieces.
      EncodedBand reused;
      for (int b = 0; b < bands; ++b) {
        const auto i = static_cast<std::size_t>(b);
        const int rows = std::min(c.BandRows, c.Height - b * c.BandRows);
        for (int r = 0; r < rows; ++r)
          stream.PackRow(pixels.data() + rowBytes * (i * c.BandRows + static_cast<std::size_t>(r)), r, reused.Raw);
        std::vector<uint8_t> piece;
        stream.Compress(nullptr, rows, b == bands - 1, reused, piece);
        EXPECT_EQ(piece, pieces[i]) << "band " << b << " from rows";
        EXPECT_EQ(reused.Check, encoded[i].Check) << "band " << b;
      }
      std::vector<uint8_t> whole = stream.Head();
      EXPECT_EQ(whole.size() % alignment, 0u);
      for (int b = 0; b < bands; ++b) {
        const auto i = static_cast<std::size_t>(b);
        stream.Add(encoded[i]);
        EXPECT_EQ(pieces[i].size() % alignment, 0u) << "band " << b;
        whole.insert(whole.end(), pieces[i].begin(), pieces[i].end());
      }
      const std::array<uint8_t, 4> tail = stream.Tail();
      whole.insert(whole.end(), tail.begin(), tail.end());

      const std::vector<uint8_t> expected = ExpectedData(info, pixels);
      EXPECT_EQ(stream.RowBytes() + 1, expected.size() / c.Height);
      std::vector<uint8_t> data(expected.size() + 16);
      uLongf size = data.size();
      // uncompress checks the header, the final block and the Adler-32, and
      // fails on a stream that goes on after its end.
      ASSERT_EQ(uncompress(data.data(), &size, whole.data(), static_cast<uLong>(whole.size())), Z_OK);
      data.resize(size);
      EXPECT_EQ(data, expected);
    }
}

}  // namespace
}  // namespace px::stereo
