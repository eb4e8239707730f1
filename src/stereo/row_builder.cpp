#include "stereo/row_builder.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace px::stereo {
RowBuilder::RowBuilder(const DepthTables& tables, int width, bool hiddenSurface)
    : T_(tables), Width_(width), HiddenSurface_(hiddenSurface), Pad_(tables.Reach + 2) {
  Levels_.assign(static_cast<std::size_t>(width) + 2 * Pad_, 0);
  RightRise_.assign(Levels_.size(), Below);
  LeftRise_.assign(Levels_.size(), Below);
  SmallTop_.assign((Levels_.size() + Small - 1) / Small, 0);
  BigTop_.assign((Levels_.size() + Big - 1) / Big, 0);
  Same_.resize(static_cast<std::size_t>(width));
}

// Walks outwards from x along the rays to both eyes: the point is hidden from
// one eye when the surface at x - t or x + t reaches the ray. Each side's
// walk stops as soon as nothing further out on that side can reach the ray.
// Needs the left bounds up to x.
bool RowBuilder::BothEyesSee(int x, int level) const { return !HiddenOn<1>(x, level) && !HiddenOn<-1>(x, level); }

// Side +1 walks right, -1 left. A block of columns that lies whole further
// out, inside the row, and whose highest level is below the ray where the
// block begins is passed at once: the ray only rises across it.
template <int Side>
bool RowBuilder::HiddenOn(int x, int level) const {
  const int64_t at = Pad_ + x;
  const int64_t rowFirst = Pad_, rowEnd = Pad_ + Width_;  // the row's columns in Levels_
  const int32_t* bound = (Side > 0 ? RightRise_ : LeftRise_).data();
  const uint16_t* lv = Levels_.data();
  const int64_t base = static_cast<int64_t>(level) * RayScale;
  const int64_t step = T_.RayStep[level];
  const auto below = [&](int size, const std::vector<uint16_t>& tops, int64_t i, int64_t ray) {
    const int64_t first = Side > 0 ? i : i - (size - 1);
    return first % size == 0 && first >= rowFirst && first + size <= rowEnd &&
           tops[static_cast<std::size_t>(first / size)] * int64_t{RayScale} < ray;
  };
  for (int64_t t = 1;;) {
    const int64_t ray = base + t * step;
    const int64_t i = at + Side * t;
    if (below(Big, BigTop_, i, ray)) {
      t += Big;
      continue;
    }
    if (below(Small, SmallTop_, i, ray)) {
      t += Small;
      continue;
    }
    if (lv[i] * int64_t{RayScale} >= ray) return true;
    // The bound covers the columns beyond i.
    if (bound[i] < ray) return false;
    ++t;
  }
}

namespace {

// The highest of n levels. Called with a constant n, the loop has a known
// count and the compiler takes many columns a step.
template <typename T>
T Highest(const T* v, std::size_t n) {
  T top = 0;
  for (std::size_t i = 0; i < n; ++i) top = std::max(top, v[i]);
  return top;
}


}  // namespace

void RowBuilder::BlockHeights() {
  const std::size_t n = Levels_.size();
  const uint16_t* lv = Levels_.data();
  const std::size_t whole = n / Small;
  for (std::size_t b = 0; b < whole; ++b) SmallTop_[b] = Highest(lv + b * Small, Small);
  if (whole < SmallTop_.size()) SmallTop_[whole] = Highest(lv + whole * Small, n - whole * Small);
  constexpr std::size_t per = Big / Small;
  const uint16_t* small = SmallTop_.data();
  for (std::size_t b = 0; b < BigTop_.size(); ++b) {
    const std::size_t from = b * per;
    BigTop_[b] = from + per <= SmallTop_.size() ? Highest(small + from, per) : Highest(small + from, SmallTop_.size() - from);
  }
}

// The bound sinks by slow a column and rises to each level it passes:
// bound(x - 1) = max(bound(x), level(x)) - slow. Four columns a step, the
// next step's bound taken from this one's in two operations (the four
// levels' share is worked out beside it), not eight: max and subtraction
// commute exactly in integers, so every bound comes out the same.
void RowBuilder::RightBounds() {
  const uint16_t* lv = Levels();
  int32_t* right = RightRise_.data() + Pad_;
  const int32_t s = T_.SlowestStep;
  int32_t rise = Below;
  int x = Width_ - 1;
  for (; x >= 3; x -= 4) {
    const int32_t a0 = lv[x] * RayScale, a1 = lv[x - 1] * RayScale;
    const int32_t a2 = lv[x - 2] * RayScale, a3 = lv[x - 3] * RayScale;
    const int32_t c1 = a0 - s;
    const int32_t c2 = std::max(c1 - s, a1 - s);
    const int32_t c3 = std::max(c2 - s, a2 - s);
    const int32_t c4 = std::max(c3 - s, a3 - s);
    right[x] = rise;
    right[x - 1] = std::max(rise - s, c1);
    right[x - 2] = std::max(rise - 2 * s, c2);
    right[x - 3] = std::max(rise - 3 * s, c3);
    rise = std::max(rise - 4 * s, c4);
  }
  for (; x >= 0; --x) {
    right[x] = rise;
    rise = std::max(rise, lv[x] * RayScale) - s;
  }
}

void RowBuilder::Link(RowRandom& rng) {
  // Every pixel free to begin with, eight at a time so that the compiler
  // widens the loop.
  int32_t* same = Same_.data();
  int x = 0;
  for (; x + 8 <= Width_; x += 8)
    for (int k = 0; k < 8; ++k) same[x + k] = x + k;
  for (; x < Width_; ++x) same[x] = x;
  // Odd separations cannot be halved: the whole row rounds the half down or
  // up, at random, so that over the rows the picture has no sideways shift
  // (and neighbouring columns of one depth never ask for the same pair).
  const int roundUp = static_cast<int>(rng.Bit());
  if (HiddenSurface_ && !Gentle()) {
    RightBounds();
    BlockHeights();
    LinkColumns<true>(roundUp);
  } else {
    LinkColumns<false>(roundUp);
  }
}

// No two neighbouring columns differ by as much as the slowest ray rises
// in a column. Then between any two columns the surface rises less than
// that ray, so no column has a bound reaching its own level on either side
// and no eye is ever blocked: the row links as if it had no hidden surface.
bool RowBuilder::Gentle() const {
  const uint16_t* lv = Levels_.data() + Pad_;
  const int steps = Width_ - 1;
  int x = 0;
  uint16_t top = 0;
#if defined(__SSE2__)
  // Eight columns a step: |a - b| as the two saturated differences, one of
  // them 0; levels are below 2^15, so the signed maximum serves.
  static_assert(MaxLevel < 32768, "levels fit a signed 16-bit lane");
  __m128i most = _mm_setzero_si128();
  for (; x + 8 <= steps; x += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lv + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lv + x + 1));
    most = _mm_max_epi16(most, _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a)));
  }
  uint16_t lane[8];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lane), most);
  top = Highest(lane, 8);
#endif
  for (; x < steps; ++x) {
    const uint16_t a = lv[x], b = lv[x + 1];
    top = std::max(top, static_cast<uint16_t>(a > b ? a - b : b - a));
  }
  return int64_t{top} * RayScale < T_.SlowestStep;
}

template <bool Hidden>
void RowBuilder::LinkColumns(int roundUp) {
  // Locals throughout: stores into the chains must not make the compiler
  // reload the members on every column.
  const int width = Width_;
  const uint16_t* lv = Levels();
  int32_t* same = Same_.data();
  const int32_t* sepOf = T_.Sep.data();
  const int32_t* rightRise = RightRise_.data() + Pad_;
  int32_t* leftRise = LeftRise_.data() + Pad_;
  const int32_t slow = T_.SlowestStep;
  int32_t rise = Below;
  // The last link made, kept in registers: where the separation grows, a
  // column's pair starts at the left pixel just linked, and reading that
  // back from memory at once made each column wait for the last one's store.
  int lastLeft = -1, lastRight = -1;
  for (int x = 0; x < width; ++x) {
    const int level = lv[x];
    const int s = sepOf[level];
    int left = x - ((s + roundUp) >> 1);
    int right = left + s;
    if constexpr (Hidden) {
      const int32_t base = level * RayScale;
      // The left bound of x is complete here: it needs only columns before x.
      const int32_t leftBound = rise;
      leftRise[x] = rise;
      rise = std::max(rise, base) - slow;
      if (left < 0 || right >= width) continue;
      // Most of a picture is smooth: nothing beside x stands above the
      // slowest ray from it, and the walk is not needed.
      if ((rightRise[x] >= base || leftBound >= base) && !BothEyesSee(x, level)) continue;
    } else {
      if (left < 0 || right >= width) continue;
    }
    // Keep the chains: move the pair along the links already made from left
    // until it closes on left itself or on right.
    for (int k = left == lastLeft ? lastRight : same[left]; k != left && k != right;
         k = left == lastLeft ? lastRight : same[left]) {
      if (k < right) {
        left = k;
      } else {
        left = right;
        right = k;
      }
    }
    same[left] = right;
    lastLeft = left;
    lastRight = right;
  }
}

void RowBuilder::ColourDots(uint8_t density, RowRandom& rng, uint8_t* out) const {
  const int32_t* same = Same_.data();
  RowRandom local = rng;
  for (int x = Width_ - 1; x >= 0; --x) {
    const int32_t to = same[x];
    out[x] = to == x ? static_cast<uint8_t>(local.Byte() < density) : out[to];
  }
  rng = local;
}

void RowBuilder::ColourPattern(const RandomPatternRow& pattern, int factor, uint32_t* out) const {
  const int32_t* same = Same_.data();
  WithFactor(factor, [&](auto n) {
    for (int x = Width_ - 1; x >= 0; --x) {
      const int32_t to = same[x];
      out[x] = to == x ? pattern.At(static_cast<int>(static_cast<unsigned>(x) / n)) : out[to];
    }
  });
}

void RowBuilder::ColourColumnDots(const uint8_t* columns, int factor, uint8_t* out) const {
  const int32_t* same = Same_.data();
  WithFactor(factor, [&](auto n) {
    for (int x = Width_ - 1; x >= 0; --x) {
      const int32_t to = same[x];
      out[x] = to == x ? columns[static_cast<unsigned>(x) / n] : out[to];
    }
  });
}

void RowBuilder::ColourIndices(const RandomPatternRow& pattern, uint8_t* out) const {
  const int32_t* same = Same_.data();
  const RandomPatternRow::ValueDraws draws = pattern.Draws();
  for (int x = Width_ - 1; x >= 0; --x) {
    const int32_t to = same[x];
    out[x] = to == x ? static_cast<uint8_t>(draws.At(x)) : out[to];
  }
}

}  // namespace px::stereo

namespace px::stereo {

void RowBuilder::AnchorSets() {
  const int32_t* same = Same_.data();
  Root_.resize(Same_.size());
  Anchor_.resize(Same_.size());
  int32_t* root = Root_.data();
  int32_t* anchor = Anchor_.data();
  // Links point right, so a set's rightmost pixel is met first, and each
  // later member finds its set's anchor already begun. Right of the middle
  // each member met is nearer to it than the ones before; left of it, only
  // a member nearer than an anchor on the right takes over (an anchor
  // already left of the middle is nearer than any member further left).
  const int middle = Width_ / 2;
  int x = Width_ - 1;
  for (; x >= middle; --x) {
    const int32_t to = same[x];
    const int32_t r = to == x ? x : root[to];
    root[x] = r;
    anchor[r] = x;
  }
  for (; x >= 0; --x) {
    const int32_t to = same[x];
    if (to == x) {
      root[x] = x;
      anchor[x] = x;
      continue;
    }
    const int32_t r = root[to];
    root[x] = r;
    int32_t& a = anchor[r];
    if (a - middle > middle - x) a = x;
  }
}

void RowBuilder::ColourFromCentre(const uint32_t* pattern, int factor, uint32_t* out) {
  AnchorSets();
  const int32_t* root = Root_.data();
  const int32_t* anchor = Anchor_.data();
  WithFactor(factor, [&](auto n) {
    for (int i = 0; i < Width_; ++i) out[i] = pattern[static_cast<unsigned>(anchor[root[i]]) / n];
  });
}

void RowBuilder::ColourFromCentre(const uint32_t* pattern, uint8_t* rgb) {
  AnchorSets();
  const int32_t* root = Root_.data();
  const int32_t* anchor = Anchor_.data();
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // One store a pixel: red, green and blue then a byte the next pixel
    // writes over (all but the last pixel).
    for (; i + 1 < Width_; ++i, rgb += 3) {
      const uint32_t v = __builtin_bswap32(pattern[anchor[root[i]]] << 8);
      std::memcpy(rgb, &v, 4);
    }
  }
  for (; i < Width_; ++i, rgb += 3) {
    const uint32_t v = pattern[anchor[root[i]]];
    rgb[0] = static_cast<uint8_t>(v >> 16);
    rgb[1] = static_cast<uint8_t>(v >> 8);
    rgb[2] = static_cast<uint8_t>(v);
  }
}

}  // namespace px::stereo
