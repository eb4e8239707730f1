// The band encoder's pieces read back with zlib's inflater: every kind of
// data comes back whole, pieces made apart join, the codes stay within the
// format's 15 bits when the counts are very skewed, what zlib's fastest
// level compresses is compressed as well, and the bytes do not depend on
// what came before.
#include "stereo/deflate_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <random>
#include <string>

namespace px::stereo {
namespace {

std::vector<uint8_t> Piece(DeflateEncoder& encoder, const std::vector<uint8_t>& data, bool final, int stride = 1) {
  std::vector<uint8_t> out(DeflateEncoder::Bound(data.size()));
  out.resize(encoder.Compress(data.data(), data.size(), final, out.data(), stride));
  return out;
}

// Inflates raw deflate; ends tells whether the stream's last block was met,
// and only then after all of the input.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, std::size_t expected, bool& ends, bool& ok) {
  z_stream z{};
  ok = inflateInit2(&z, -15) == Z_OK;
  std::vector<uint8_t> out(expected + 64);
  z.next_in = const_cast<uint8_t*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_SYNC_FLUSH);
  ends = rc == Z_STREAM_END;
  ok = ok && (rc == Z_OK || rc == Z_STREAM_END) && z.avail_in == 0;
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  return out;
}

// Rows as a stereogram makes them: random pixels of `bytes` bytes each,
// each repeating the pixel a separation back, the separation drifting along
// the row.
std::vector<uint8_t> RepeatingRows(std::size_t rows, std::size_t width, unsigned seed, std::size_t bytes = 1) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> data;
  for (std::size_t y = 0; y < rows; ++y) {
    const std::size_t start = data.size();
    std::size_t sep = 90 + rng() % 20;
    for (std::size_t x = 0; x < width; ++x) {
      if (rng() % 40 == 0) sep = std::clamp<std::size_t>(sep + rng() % 3 - 1, 60, 140);
      for (std::size_t k = 0; k < bytes; ++k)
        data.push_back(x < sep ? static_cast<uint8_t>(rng()) : data[start + (x - sep) * bytes + k]);
    }
  }
  return data;
}

std::vector<uint8_t> Random(std::size_t size, unsigned seed, unsigned values = 256) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> data(size);
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng() % values);
  return data;
}

// Two pixels a byte, each the whites among four random dots (0 to 4), as a
// black-and-white picture built four times finer comes out: matches are
// short and few, and the piece is coded as literals alone.
std::vector<uint8_t> FiveGreyNibbles(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> data(size);
  for (uint8_t& b : data) {
    const unsigned r = rng();
    b = static_cast<uint8_t>(std::popcount(r & 0xF) << 4 | std::popcount(r >> 4 & 0xF));
  }
  return data;
}

// Bytes whose counts grow like Fibonacci numbers, shuffled: a Huffman tree
// of them is far deeper than 15.
std::vector<uint8_t> FibonacciCounts() {
  std::vector<uint8_t> data;
  uint32_t a = 1, b = 1;
  for (int symbol = 0; symbol < 26; ++symbol) {
    data.insert(data.end(), a, static_cast<uint8_t>(symbol * 7));
    const uint32_t next = a + b;
    a = b;
    b = next;
  }
  std::shuffle(data.begin(), data.end(), std::mt19937(5));
  return data;
}

struct Case {
  std::string Name;
  std::vector<uint8_t> Data;
};

std::vector<Case> Cases() {
  return {
      {"empty", {}},
      {"one byte", {42}},
      {"three bytes", {1, 2, 3}},
      {"four equal bytes", {9, 9, 9, 9}},
      {"zeros", std::vector<uint8_t>(100000, 0)},
      {"repeating rows", RepeatingRows(64, 1241, 1)},
      {"repeating rows, several blocks", RepeatingRows(200, 2481, 2)},
      {"repeating RGB rows", RepeatingRows(40, 1500, 6, 3)},
      {"random bytes", Random(300000, 3)},
      {"random among three values", Random(50000, 4, 3)},
      {"skewed counts", FibonacciCounts()},
      {"five greys a nibble, several blocks", FiveGreyNibbles(150001, 14)},
  };
}

// Every case with both strides: hashed every byte, and a pixel of three
// bytes apart with matches extended back.
TEST(DeflateEncoder, PiecesInflateToTheirDataAndJoin) {
  DeflateEncoder encoder;
  const std::vector<Case> cases = Cases();
  for (const int stride : {1, 3})
    for (const Case& c : cases)
      for (bool final : {false, true}) {
        SCOPED_TRACE(c.Name + (final ? ", final" : ", not final") + ", stride " + std::to_string(stride));
        const std::vector<uint8_t> piece = Piece(encoder, c.Data, final, stride);
        ASSERT_LE(piece.size(), DeflateEncoder::Bound(c.Data.size()));
        bool ends = false, ok = false;
        EXPECT_EQ(Inflate(piece, c.Data.size(), ends, ok), c.Data);
        EXPECT_TRUE(ok);
        EXPECT_EQ(ends, final);
        if (!final) {
          // A sync flush's empty stored block ends it, byte-aligned.
          ASSERT_GE(piece.size(), 4u);
          EXPECT_EQ(std::vector<uint8_t>(piece.end() - 4, piece.end()), (std::vector<uint8_t>{0, 0, 0xFF, 0xFF}));
        }
      }
  // Every piece followed by every other, the second final: one stream.
  for (const Case& first : cases)
    for (const Case& second : cases) {
      SCOPED_TRACE(first.Name + " then " + second.Name + ", the second a pixel of three bytes apart");
      std::vector<uint8_t> joined = Piece(encoder, first.Data, false);
      const std::vector<uint8_t> tail = Piece(encoder, second.Data, true, 3);
      joined.insert(joined.end(), tail.begin(), tail.end());
      std::vector<uint8_t> expected = first.Data;
      expected.insert(expected.end(), second.Data.begin(), second.Data.end());
      bool ends = false, ok = false;
      EXPECT_EQ(Inflate(joined, expected.size(), ends, ok), expected);
      EXPECT_TRUE(ok && ends);
    }
}

std::size_t ZlibFastestSize(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 1), Z_OK);
  return size;
}

TEST(DeflateEncoder, CompressesAtLeastAsWellAsZlibsFastestLevel) {
  DeflateEncoder encoder;
  // What repeats (rows, runs) and what codes short (three values): no larger
  // than zlib's fastest level makes them (less its 6 bytes of frame).
  const std::vector<uint8_t> sources[] = {RepeatingRows(64, 1241, 7), std::vector<uint8_t>(65536, 0),
                                          Random(60000, 9, 3), FibonacciCounts()};
  for (const std::vector<uint8_t>& data : sources)
    EXPECT_LE(Piece(encoder, data, true).size(), ZlibFastestSize(data) - 6) << data.size() << " bytes";
  // RGB rows hashed a pixel apart lose nothing to speak of.
  const std::vector<uint8_t> rgb = RepeatingRows(40, 1500, 10, 3);
  EXPECT_LE(Piece(encoder, rgb, true, 3).size(), ZlibFastestSize(rgb) - 6);
  EXPECT_LE(Piece(encoder, rgb, true, 3).size(), Piece(encoder, rgb, true, 1).size() * 101 / 100);
  // Noise is stored, at a few bytes in 65535.
  const std::vector<uint8_t> noise = Random(200000, 8);
  EXPECT_LE(Piece(encoder, noise, true).size(), noise.size() + noise.size() / 1000 + 16);
}

// Order-0 entropy of the bytes, in bytes: what codes for single bytes at best
// come to.
double EntropyBytes(const std::vector<uint8_t>& data) {
  std::array<double, 256> count{};
  for (uint8_t b : data) ++count[b];
  double bits = 0;
  for (double c : count)
    if (c > 0) bits -= c * std::log2(c / static_cast<double>(data.size()));
  return bits / 8;
}

TEST(DeflateEncoder, FewMatchesAreCodedAsLiteralsCloseToTheirEntropy) {
  DeflateEncoder encoder;
  const std::vector<uint8_t> data = FiveGreyNibbles(200000, 15);
  const double entropy = EntropyBytes(data);
  EXPECT_LE(static_cast<double>(Piece(encoder, data, true).size()), entropy * 1.01 + 200);
}

TEST(DeflateEncoder, TheBytesDependOnTheDataAlone) {
  const std::vector<uint8_t> data = RepeatingRows(40, 1500, 11);
  DeflateEncoder fresh, used;
  (void)Piece(used, RepeatingRows(40, 1500, 12), false);
  (void)Piece(used, Random(70000, 13), true);
  EXPECT_EQ(Piece(fresh, data, false), Piece(used, data, false));
}

}  // namespace
}  // namespace px::stereo
