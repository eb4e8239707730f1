#include "stereo/depth_map.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "stereo/geometry.h"

namespace px::stereo {
namespace {

// Source coordinate of the centre of output sample i of n, over a source of
// m samples, as a left index and the weight of the next one.
void SourceOf(int i, int n, int m, Scaling scaling, int32_t& index, float& weight) {
  const double u = (i + 0.5) * m / n - 0.5;
  if (scaling == Scaling::Nearest) {
    index = static_cast<int32_t>(std::clamp<double>(std::floor(u + 0.5), 0, m - 1));
    weight = 0;
    return;
  }
  const double c = std::clamp<double>(u, 0, m - 1);
  index = std::min(static_cast<int32_t>(c), static_cast<int32_t>(m - 1));
  weight = static_cast<float>(c - index);
  if (index == m - 1) weight = 0;
}

// n levels of one value: the border of a fitted map, rows of it whole. (The
// compiler writes a plain fill of 16-bit values one at a time.)
void FillLevels(uint16_t* to, int n, uint16_t level) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi16(static_cast<short>(level));
  for (; x + 8 <= n; x += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), v);
#endif
  for (; x < n; ++x) to[x] = level;
}

// The levels of `groups` groups of n columns, group g between samples
// from[g] and from[g + 1] at the weights w: each level a + (b - a) * w[k]
// truncated, as the plain loop works it out. With n of 2, 4 or 8, four or
// more groups a step, their samples read as vectors.
template <int N>
void GroupLevels(const float* from, const float* w, int groups, int n, uint16_t* to) {
  int g = 0;
#if defined(__SSE2__)
  const auto store = [](uint16_t* at, __m128 lo, __m128 hi) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_packs_epi32(_mm_cvttps_epi32(lo), _mm_cvttps_epi32(hi)));
  };
  const auto level = [](__m128 a, __m128 d, __m128 weights) { return _mm_add_ps(a, _mm_mul_ps(d, weights)); };
  if constexpr (N == 2 || N == 4) {
    const __m128 wv = N == 4 ? _mm_loadu_ps(w) : _mm_setr_ps(w[0], w[1], w[0], w[1]);
    for (; g + 4 <= groups; g += 4, to += 4 * N) {
      const __m128 a = _mm_loadu_ps(from + g), d = _mm_sub_ps(_mm_loadu_ps(from + g + 1), a);
      if constexpr (N == 2) {
        store(to, level(_mm_unpacklo_ps(a, a), _mm_unpacklo_ps(d, d), wv),
              level(_mm_unpackhi_ps(a, a), _mm_unpackhi_ps(d, d), wv));
      } else {
        const auto lane = [&](auto j) {
          constexpr int k = decltype(j)::value * 0x55;
          return level(_mm_shuffle_ps(a, a, k), _mm_shuffle_ps(d, d, k), wv);
        };
        store(to, lane(std::integral_constant<int, 0>{}), lane(std::integral_constant<int, 1>{}));
        store(to + 8, lane(std::integral_constant<int, 2>{}), lane(std::integral_constant<int, 3>{}));
      }
    }
  } else if constexpr (N == 8) {
    const __m128 w0 = _mm_loadu_ps(w), w1 = _mm_loadu_ps(w + 4);
    for (; g < groups; ++g, to += 8) {
      const __m128 a = _mm_set1_ps(from[g]), d = _mm_set1_ps(from[g + 1] - from[g]);
      store(to, level(a, d, w0), level(a, d, w1));
    }
  }
#endif
  for (; g < groups; ++g, to += n) {
    const float a = from[g], d = from[g + 1] - a;
    for (int k = 0; k < n; ++k) to[k] = static_cast<uint16_t>(a + d * w[k]);
  }
}

}  // namespace

DepthSampler::DepthSampler(const DepthMap& map, int width, int height, Scaling scaling, bool invert, bool cross,
                           int across, Fit fit)
    : Map_(map),
      Width_(width * across),
      Height_(height),
      Scaling_(scaling),
      Flip_(invert != cross),
      Outside_(cross ? static_cast<uint16_t>(MaxLevel) : 0) {
  const double sx = static_cast<double>(width) / map.Width, sy = static_cast<double>(height) / map.Height;
  const double scale = fit == Fit::Fill ? std::max(sx, sy) : std::min(sx, sy);
  // Whole, the scaled map lies inside the output; filling, it covers it.
  const auto side = [&](int n, int out) {
    const int v = std::max(1, static_cast<int>(std::lround(n * scale)));
    return fit == Fit::Fill ? std::max(v, out) : std::min(v, out);
  };
  FitW_ = side(map.Width, width);
  FitH_ = side(map.Height, height);
  // Centred; a map that overhangs loses as much on either side.
  FitX_ = (width - FitW_) / 2 * across;
  FitY_ = (height - FitH_) / 2;
  FitW_ *= across;
  ShownX0_ = std::max(0, FitX_);
  ShownX1_ = std::min(Width_, FitX_ + FitW_);
  ShownY0_ = std::max(0, FitY_);
  ShownY1_ = std::min(Height_, FitY_ + FitH_);
  SrcX_.resize(static_cast<std::size_t>(ShownX1_ - ShownX0_));
  WeightX_.resize(SrcX_.size());
  for (int x = ShownX0_; x < ShownX1_; ++x)
    SourceOf(x - FitX_, FitW_, map.Width, scaling, SrcX_[x - ShownX0_], WeightX_[x - ShownX0_]);
  FindGroups();
  Value_.resize(static_cast<std::size_t>(map.Max) + 1);
  for (std::size_t v = 0; v < Value_.size(); ++v) Value_[v] = static_cast<float>(v) / static_cast<float>(map.Max);
  // A sample taken alone, in level units before truncation: what blending
  // a row with itself and sampling a column at weight 0 come to, exactly
  // (a + (a - a) * 0 is a).
  const auto alone = [&](std::size_t v) {
    const float z = std::clamp(Value_[v], 0.0f, 1.0f);
    return (Flip_ ? 1.0f - z : z) * static_cast<float>(MaxLevel) + 0.5f;
  };
  if (Value_.size() <= 256) {
    Whole_.resize(Value_.size());
    for (std::size_t v = 0; v < Value_.size(); ++v) Whole_[v] = alone(v);
  }
  Unweighted_ = std::all_of(WeightX_.begin(), WeightX_.end(), [](float w) { return w == 0; });
  if (Unweighted_) {
    Level_.resize(Value_.size());
    for (std::size_t v = 0; v < Value_.size(); ++v) Level_[v] = static_cast<uint16_t>(alone(v));
  }
}

void DepthSampler::FindGroups() {
  if (Scaling_ != Scaling::Bilinear) return;
  const int shown = static_cast<int>(SrcX_.size());
  // The first column of a new source sample begins the first group, and
  // the columns of that sample make its size.
  int start = 1;
  while (start < shown && SrcX_[static_cast<std::size_t>(start)] == SrcX_[static_cast<std::size_t>(start) - 1]) ++start;
  int across = 1;
  while (start + across < shown &&
         SrcX_[static_cast<std::size_t>(start + across)] == SrcX_[static_cast<std::size_t>(start)])
    ++across;
  if (across < 2) {
    FindRuns();
    return;
  }
  const auto alike = [&](int g, int n) {
    for (int k = 0; k < across; ++k) {
      const auto x = static_cast<std::size_t>(g + k), first = static_cast<std::size_t>(start + k);
      if (SrcX_[x] != SrcX_[static_cast<std::size_t>(start)] + n || WeightX_[x] != WeightX_[first]) return false;
    }
    return true;
  };
  int groups = 0;
  while (start + (groups + 1) * across <= shown && alike(start + groups * across, groups)) ++groups;
  if (groups * across < shown / 2) {
    // Weights that do not repeat exactly (a factor like 3, whose thirds
    // round differently along the row): runs instead.
    FindRuns();
    return;
  }
  GroupStart_ = start;
  Groups_ = groups;
  GroupWeight_.assign(WeightX_.begin() + start, WeightX_.begin() + start + across);
}

void DepthSampler::FindRuns() {
  const int shown = static_cast<int>(SrcX_.size());
  std::vector<Run> runs;
  for (int x = 0; x < shown;) {
    int end = x + 1;
    while (end < shown && SrcX_[static_cast<std::size_t>(end)] == SrcX_[static_cast<std::size_t>(x)]) ++end;
    runs.push_back({x, end - x});
    x = end;
  }
  // Worth it where a run holds four columns or more on average: a map
  // scaled up at least as much.
  if (shown >= 4 * static_cast<int>(runs.size())) Runs_ = std::move(runs);
}

template <typename Sample>
void DepthSampler::BlendRows(const Sample* r0, const Sample* r1, float wy, float* blend) const {
  const float* value = Value_.data();
  const float top = static_cast<float>(MaxLevel);
  const int width = Map_.Width;
  int x = 0;
  if (wy == 0 && !Whole_.empty()) {
    // A row at a whole source row (a map as tall as the picture) of at most
    // 256 values: each blend looked up.
    const float* whole = Whole_.data();
    for (; x < width; ++x) blend[x] = whole[r0[x]];
    return;
  }
#if defined(__SSE2__)
  // Four a step, in the same single-precision operations as the loop below
  // (the clamp's comparisons in its order), so the blends are the same.
  const __m128 w = _mm_set1_ps(wy), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128 scale = _mm_set1_ps(top), half = _mm_set1_ps(0.5f);
  for (; x + 4 <= width; x += 4) {
    const __m128 a = _mm_setr_ps(value[r0[x]], value[r0[x + 1]], value[r0[x + 2]], value[r0[x + 3]]);
    const __m128 b = _mm_setr_ps(value[r1[x]], value[r1[x + 1]], value[r1[x + 2]], value[r1[x + 3]]);
    __m128 z = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), w));
    z = _mm_min_ps(one, _mm_max_ps(zero, z));  // z < 0 ? 0 : 1 < z ? 1 : z
    if (Flip_) z = _mm_sub_ps(one, z);
    _mm_storeu_ps(blend + x, _mm_add_ps(_mm_mul_ps(z, scale), half));
  }
#endif
  for (; x < width; ++x) {
    const float a = value[r0[x]];
    const float z = std::clamp(a + (value[r1[x]] - a) * wy, 0.0f, 1.0f);
    blend[x] = (Flip_ ? 1.0f - z : z) * top + 0.5f;
  }
}

void DepthSampler::Row(int y, uint16_t* levels, std::vector<float>& scratch) const {
  if (y < ShownY0_ || y >= ShownY1_) {
    FillLevels(levels, Width_, Outside_);
    return;
  }
  int32_t sy = 0;
  float wy = 0;
  SourceOf(y - FitY_, FitH_, Map_.Height, Scaling_, sy, wy);
  // Blend the two source rows first, in level units and turned over if
  // asked, then sample across: the inner loop is a plain interpolation.
  const std::size_t start = static_cast<std::size_t>(sy) * Map_.Width;
  FillLevels(levels, ShownX0_, Outside_);
  FillLevels(levels + ShownX1_, Width_ - ShownX1_, Outside_);
  uint16_t* out = levels + ShownX0_;
  const int32_t* srcX = SrcX_.data();
  const int shown = ShownX1_ - ShownX0_;
  // A row and columns taken at whole samples (a map at the picture's own
  // size, or nearest-sample scaling): each level straight from its sample.
  if (wy == 0 && Unweighted_) {
    const uint16_t* level = Level_.data();
    if (Map_.Narrow()) {
      const uint8_t* row = Map_.Z8.data() + start;
      for (int x = 0; x < shown; ++x) out[x] = level[row[srcX[x]]];
    } else {
      const uint16_t* row = Map_.Z.data() + start;
      for (int x = 0; x < shown; ++x) out[x] = level[row[srcX[x]]];
    }
    return;
  }
  const std::size_t below = wy > 0 ? static_cast<std::size_t>(Map_.Width) : 0;
  scratch.resize(static_cast<std::size_t>(Map_.Width) + 1);
  float* blend = scratch.data();
  if (Map_.Narrow())
    BlendRows(Map_.Z8.data() + start, Map_.Z8.data() + start + below, wy, blend);
  else
    BlendRows(Map_.Z.data() + start, Map_.Z.data() + start + below, wy, blend);
  blend[Map_.Width] = blend[Map_.Width - 1];
  const float* weight = WeightX_.data();
  const auto columns = [&](int x, int end) {
#if defined(__SSE2__)
    // Four columns a step: the same single-precision operations on each, so
    // the levels are those of the plain loop below. Every blend lies in
    // [0.5, MaxLevel + 0.5], so the truncated levels fit a signed pack.
    for (; x + 4 <= end; x += 4) {
      const int32_t* i = srcX + x;
      const __m128 a = _mm_setr_ps(blend[i[0]], blend[i[1]], blend[i[2]], blend[i[3]]);
      const __m128 b = _mm_setr_ps(blend[i[0] + 1], blend[i[1] + 1], blend[i[2] + 1], blend[i[3] + 1]);
      const __m128 v = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_loadu_ps(weight + x)));
      const __m128i whole = _mm_cvttps_epi32(v);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packs_epi32(whole, whole));
    }
#endif
    for (; x < end; ++x) {
      const float a = blend[srcX[x]];
      out[x] = static_cast<uint16_t>(a + (blend[srcX[x] + 1] - a) * weight[x]);
    }
  };
  if (Groups_ == 0 && !Runs_.empty()) {
    // Scaled up: each run of columns between the same two samples reads
    // them once, at the columns' own weights, eight columns a step; a step
    // past the run's end writes columns the next run writes again. The
    // last runs, too near the end for a whole step, go column by column.
    std::size_t r = 0;
#if defined(__SSE2__)
    for (; r < Runs_.size() && Runs_[r].First + Runs_[r].Count + 8 <= shown; ++r) {
      const Run run = Runs_[r];
      const __m128 a = _mm_set1_ps(blend[srcX[run.First]]);
      const __m128 d = _mm_sub_ps(_mm_set1_ps(blend[srcX[run.First] + 1]), a);
      int x = run.First;
      do {
        const __m128 lo = _mm_add_ps(a, _mm_mul_ps(d, _mm_loadu_ps(weight + x)));
        const __m128 hi = _mm_add_ps(a, _mm_mul_ps(d, _mm_loadu_ps(weight + x + 4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packs_epi32(_mm_cvttps_epi32(lo), _mm_cvttps_epi32(hi)));
        x += 8;
      } while (x < run.First + run.Count);
    }
#endif
    for (; r < Runs_.size(); ++r) {
      const Run run = Runs_[r];
      const float a = blend[srcX[run.First]], d = blend[srcX[run.First] + 1] - a;
      for (int x = run.First; x < run.First + run.Count; ++x) out[x] = static_cast<uint16_t>(a + d * weight[x]);
    }
    return;
  }
  if (Groups_ == 0) return columns(0, shown);
  columns(0, GroupStart_);
  // A group's two samples are read once, and its columns take the same
  // operations as above with the group's weights.
  const int n = static_cast<int>(GroupWeight_.size());
  const float* from = blend + srcX[GroupStart_];
  const float* w = GroupWeight_.data();
  uint16_t* to = out + GroupStart_;
  switch (n) {
    case 2: GroupLevels<2>(from, w, Groups_, n, to); break;
    case 4: GroupLevels<4>(from, w, Groups_, n, to); break;
    case 8: GroupLevels<8>(from, w, Groups_, n, to); break;
    default: GroupLevels<0>(from, w, Groups_, n, to); break;
  }
  columns(GroupStart_ + Groups_ * n, shown);
}

}  // namespace px::stereo
