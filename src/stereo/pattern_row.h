// The values a pattern gives the free pixels of one row.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "stereo/pattern.h"
#include "stereo/row_random.h"

namespace px::stereo {

// The pattern's values for the columns of output row y (width of them):
// grey 0..255 replicated into the three bytes for Dots and Grey, 0xRRGGBB
// for Palette and Texture. Random patterns draw one value a column from rng.
void PatternRow(const Pattern& p, int y, int width, RowRandom& rng, uint32_t* values);

// What PatternRow would put at any one column of a random pattern (Dots,
// Grey or Palette), drawn for that column alone: only the pixels a row's
// links leave free need a value, and they are a small part of the row.
class RandomPatternRow {
 public:
  explicit RandomPatternRow(const Pattern& p);
  // Draws each value's index in place of the value: grey levels (their low
  // byte) looked up in index.
  void DrawIndices(const std::array<uint8_t, 256>& index) {
    for (uint32_t& v : Values_) v = index[v & 0xFF];
  }
  // The stream as PatternRow would take it.
  void Start(const RowRandom& rng) { Rng_ = rng; }
  uint32_t At(int x) const {
    switch (What_) {
      case Pattern::Kind::Dots: return Rng_.ByteAhead(static_cast<uint64_t>(x)) < Density_ ? 0xFFFFFFu : 0;
      case Pattern::Kind::Grey:
      case Pattern::Kind::Palette: return Values_[Below(Rng_.Ahead(static_cast<uint64_t>(x)), Count_)];
      case Pattern::Kind::Texture: break;
    }
    return 0;
  }
  // What At gives the first `width` columns of a Dots pattern, as 1 (white)
  // or 0 (black), drawn for all of them at once.
  void DotColumns(int width, uint8_t* out) const {
    Rng_.BytesAhead(static_cast<std::size_t>(width), out);
    const uint8_t density = Density_;
    int x = 0;
#if defined(__SSE2__)
    // Sixteen a step (the compiler leaves this loop a byte at a time): as
    // unsigned bytes, b >= density where max(b, density) is b.
    const __m128i limit = _mm_set1_epi8(static_cast<char>(density)), one = _mm_set1_epi8(1);
    for (; x + 16 <= width; x += 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
      const __m128i notBelow = _mm_cmpeq_epi8(_mm_max_epu8(b, limit), b);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_andnot_si128(notBelow, one));
    }
#endif
    for (; x < width; ++x) out[x] = static_cast<uint8_t>(out[x] < density);
  }
  // At for a Grey or Palette pattern, read out for a row's loop.
  struct ValueDraws {
    RowRandom::Counter Rng;
    const uint32_t* Values;
    uint32_t Count;
    uint32_t At(int x) const { return Values[Below(Rng.Ahead(static_cast<uint64_t>(x)), Count)]; }
  };
  ValueDraws Draws() const { return {Rng_.Draws(), Values_.data(), Count_}; }
  // The value PatternRow would draw for one more column, taken from rng.
  uint32_t Draw(RowRandom& rng) const {
    if (What_ == Pattern::Kind::Dots) return rng.Byte() < Density_ ? 0xFFFFFFu : 0;
    return Values_[Below(rng.Next(), Count_)];
  }
  // A number in 0 .. n - 1 from the high 32 bits of a draw, without the
  // bias of a modulo.
  static uint32_t Below(uint64_t draw, uint32_t n) {
    return static_cast<uint32_t>(((draw >> 32) * static_cast<uint64_t>(n)) >> 32);
  }

 private:
  Pattern::Kind What_;
  uint8_t Density_ = 0;
  uint32_t Count_ = 1;
  std::vector<uint32_t> Values_;  // the greys or colours drawn from
  RowRandom Rng_{0, 0};
};

}  // namespace px::stereo
