#include "stereo/row_painter.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "stereo/pattern_row.h"

namespace px::stereo {

Geometry BuiltGeometry(const StereogramSettings& s) {
  Geometry g = s.Geo;
  g.Dpi = s.Geo.Dpi * s.Oversample;
  return g;
}

RowPainter::RowPainter(const DepthMap& map, const StereogramSettings& s, const DepthTables& tables,
                       PixelFormat format)
    : S_(s),
      Format_(format),
      Wide_(s.Width * s.Oversample),
      Sampler_(map, s.Width, s.Height, s.Nearest ? Scaling::Nearest : Scaling::Bilinear, s.Invert, s.Cross,
               s.Glasses == Anaglyph::None ? s.Oversample : 1, s.Fill ? Fit::Fill : Fit::Whole),
      Builder_(tables, s.Glasses == Anaglyph::None ? Wide_ : 1, s.HiddenSurface),
      Random_(s.Dots) {
  if (format == PixelFormat::Indexed) {
    Colours_ = ColoursOf(s);
    if (s.Dots.What == Pattern::Kind::Palette) {
      IndexDots_ = s.Dots;
      for (std::size_t i = 0; i < IndexDots_.Colours.size(); ++i) IndexDots_.Colours[i] = static_cast<uint32_t>(i);
      Random_ = RandomPatternRow(IndexDots_);
    }
    // Indices drawn at the output's resolution need no filtering: the row
    // is made in place (grey levels filtered down are indexed after).
    IndicesInPlace_ = s.Oversample == 1 && s.Glasses == Anaglyph::None &&
                      (s.Dots.What == Pattern::Kind::Palette || s.Dots.What == Pattern::Kind::Grey);
    if (IndicesInPlace_ && s.Dots.What == Pattern::Kind::Grey) Random_.DrawIndices(Colours_.GreyIndex);
  }
  if (s.Glasses != Anaglyph::None) {
    Anaglyph_ = std::make_unique<AnaglyphRow>(s.Geo, s.Width, s.Dots);
    Left_.resize(static_cast<std::size_t>(s.Width));
    Right_.resize(static_cast<std::size_t>(s.Width));
  } else if (FineDots()) {
    Dots_.resize(static_cast<std::size_t>(s.Width));
    FineDots_.resize(static_cast<std::size_t>(Wide_));
  } else if (!PlainDots()) {
    Pattern_.resize(static_cast<std::size_t>(s.Width));
    Values_.resize(static_cast<std::size_t>(Wide_));
  } else {
    Dots_.resize(static_cast<std::size_t>(s.Width));
  }
}

void RowPainter::Paint(int y, uint8_t* out) {
  RowRandom rng(S_.Seed, static_cast<uint64_t>(y));
  if (Anaglyph_) return PaintAnaglyph(y, out, rng);
  Sampler_.Row(y, Builder_.Levels(), Scratch_);
  Builder_.Link(rng);
  if (PlainDots()) {
    // Black and white dots at the output's own resolution: one byte a dot.
    uint8_t* dots = Format_ == PixelFormat::Bilevel ? out : Dots_.data();
    Builder_.ColourDots(S_.Dots.Density, rng, dots);
    if (Format_ != PixelFormat::Bilevel)
      for (int x = 0; x < S_.Width; ++x) out = StorePixel(dots[x] ? 0xFFFFFFu : 0, Format_, out);
    return;
  }
  if (S_.Dots.What == Pattern::Kind::Texture) {
    PatternRow(S_.Dots, y, S_.Width, rng, Pattern_.data());
    if (S_.Oversample == 1 && Format_ == PixelFormat::Rgb8) return Builder_.ColourFromCentre(Pattern_.data(), out);
    Builder_.ColourFromCentre(Pattern_.data(), S_.Oversample, Values_.data());
  } else if (IndicesInPlace_) {
    Random_.Start(rng);
    Builder_.ColourIndices(Random_, out);
    return;
  } else if (FineDots()) {
    // Oversampled black and white: a byte a built pixel, the dots of all
    // the output's columns drawn at once (a draw gives eight).
    Random_.Start(rng);
    Random_.DotColumns(S_.Width, Dots_.data());
    Builder_.ColourColumnDots(Dots_.data(), S_.Oversample, FineDots_.data());
    return FilterDownDots(out);
  } else {
    // A column's value as PatternRow would draw it, for the free pixels
    // only.
    Random_.Start(rng);
    Builder_.ColourPattern(Random_, S_.Oversample, Values_.data());
  }
  FilterDown(out);
}

// Each output pixel is the mean of its Oversample built pixels.
void RowPainter::FilterDown(uint8_t* out) const {
  const int n = S_.Oversample;
  const uint32_t* v = Values_.data();
  if (Format_ == PixelFormat::Indexed && S_.Dots.What == Pattern::Kind::Palette) {
    for (int x = 0; x < S_.Width; ++x) out[x] = static_cast<uint8_t>(v[x]);  // the indices themselves
    return;
  }
  if (Format_ == PixelFormat::Indexed) {
    // Grey levels: filtered as grey, then each level's index.
    const auto& index = Colours_.GreyIndex;
    if (n == 1) {
      for (int x = 0; x < S_.Width; ++x) out[x] = index[v[x] & 0xFF];
      return;
    }
    const int width = S_.Width;  // a local: the byte stores could change S_ for the compiler
    WithFactor(n, [&](auto f) {
      int x = 0;
#if defined(__SSE2__)
      if constexpr (f == 4) {
        // Four output pixels a step: the low bytes of sixteen built pixels
        // packed to 16 bits and added in pairs, then pairs of pairs.
        const __m128i low = _mm_set1_epi32(0xFF), ones = _mm_set1_epi16(1);
        const auto bytes = [&](int i) {
          return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4 * i)), low);
        };
        for (; x + 4 <= width; x += 4, v += 16) {
          const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_packs_epi32(bytes(0), bytes(1)), ones),
                                                _mm_madd_epi16(_mm_packs_epi32(bytes(2), bytes(3)), ones));
          alignas(16) int32_t sums[4];
          _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(pairs, ones));
          for (int k = 0; k < 4; ++k) out[x + k] = index[static_cast<uint32_t>(sums[k] + 2) / 4];
        }
      }
#endif
      for (; x < width; ++x, v += f) {
        uint32_t sum = 0;
        for (int k = 0; k < f; ++k) sum += v[k] & 0xFF;
        out[x] = index[(sum + uint32_t{f / 2}) / uint32_t{f}];
      }
    });
    return;
  }
  if (n == 1 && Format_ == PixelFormat::Grey8) {
    for (int x = 0; x < S_.Width; ++x) out[x] = static_cast<uint8_t>(v[x]);
    return;
  }
  if (n == 1 && Format_ == PixelFormat::Rgb8) {
    for (int x = 0; x < S_.Width; ++x, out += 3) {
      out[0] = static_cast<uint8_t>(v[x] >> 16);
      out[1] = static_cast<uint8_t>(v[x] >> 8);
      out[2] = static_cast<uint8_t>(v[x]);
    }
    return;
  }
  WithFactor(n, [&](auto f) {
    constexpr uint32_t half = f / 2, un = f;
    if (Format_ == PixelFormat::Grey8) {
      // A grey pixel is the low byte alone.
      for (int x = 0; x < S_.Width; ++x, v += f) {
        uint32_t b = 0;
        for (int k = 0; k < f; ++k) b += v[k] & 0xFF;
        out[x] = static_cast<uint8_t>((b + half) / un);
      }
      return;
    }
    for (int x = 0; x < S_.Width; ++x, v += f) {
      uint32_t r = 0, g = 0, b = 0;
      for (int k = 0; k < f; ++k) {
        r += v[k] >> 16 & 0xFF;
        g += v[k] >> 8 & 0xFF;
        b += v[k] & 0xFF;
      }
      out = StorePixel((r + half) / un << 16 | (g + half) / un << 8 | (b + half) / un, Format_, out);
    }
  });
}

// FilterDown for dots of 0 and 1: an output pixel's grey depends only on
// how many of its built pixels are white, so each count's pixel is made once.
void RowPainter::FilterDownDots(uint8_t* out) const {
  const int n = S_.Oversample;
  const uint8_t* d = FineDots_.data();
  uint32_t grey[MaxOversample + 1];
  uint8_t byte[MaxOversample + 1];
  for (int white = 0; white <= n; ++white) {
    grey[white] = static_cast<uint32_t>(white * 255 + n / 2) / static_cast<uint32_t>(n);
    byte[white] = Format_ == PixelFormat::Indexed ? Colours_.GreyIndex[grey[white]] : static_cast<uint8_t>(grey[white]);
  }
  const int width = S_.Width;
  WithFactor(n, [&](auto f) {
    const auto whites = [&](int x) {
      if constexpr (f == 4) {
        // Four bytes of 0 or 1 added by one multiplication, in the top byte.
        uint32_t four;
        std::memcpy(&four, d + 4 * x, 4);
        return static_cast<int>((four * 0x01010101u) >> 24);
      } else {
        int sum = 0;
        for (int k = 0; k < f; ++k) sum += d[f * x + k];
        return sum;
      }
    };
    if (Format_ == PixelFormat::Indexed || Format_ == PixelFormat::Grey8) {
      for (int x = 0; x < width; ++x) out[x] = byte[whites(x)];
      return;
    }
    for (int x = 0; x < width; ++x) out = StorePixel(grey[whites(x)] * 0x010101u, Format_, out);
  });
}

// The left eye's image in red, the right eye's in the other filter's
// colours, over white paper.
void RowPainter::PaintAnaglyph(int y, uint8_t* out, RowRandom& rng) {
  Sampler_.Row(y, Anaglyph_->Levels(), Scratch_);
  Anaglyph_->Build(S_.Dots, rng, Left_.data(), Right_.data());
  if (Format_ == PixelFormat::Indexed) {
    const auto& index = Colours_.GreyIndex;
    const int levels = Colours_.EyeLevels;
    for (int x = 0; x < S_.Width; ++x)
      out[x] = static_cast<uint8_t>(index[Left_[x] & 0xFF] * levels + index[Right_[x] & 0xFF]);
    return;
  }
  const bool green = S_.Glasses != Anaglyph::RedBlue;
  const bool blue = S_.Glasses != Anaglyph::RedGreen;
  for (int x = 0; x < S_.Width; ++x) {
    const uint32_t l = Left_[x] & 0xFF, r = Right_[x] & 0xFF;
    out = StorePixel(l << 16 | (green ? r << 8 : 0) | (blue ? r : 0), Format_, out);
  }
}

}  // namespace px::stereo
