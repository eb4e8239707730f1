// An independent check of a generated stereogram, written from the viewing
// geometry alone (nothing of the generator): the separation a depth asks
// for, which points both eyes see, and the separation recovered from the dots
// by counting mismatches over a small window.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace px::stereo::test {

// Pixel values row by row: 0 or 1 for dots, grey levels, or 0xRRGGBB.
struct Dots {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> V;
  uint32_t At(int x, int y) const { return V[static_cast<std::size_t>(y) * Width + x]; }
};

// Depth per pixel, 0 far .. 1 near, at the picture's own size.
struct Depth {
  int Width = 0;
  int Height = 0;
  std::vector<float> Z;
  float At(int x, int y) const {
    return x < 0 || x >= Width ? 0.0f : Z[static_cast<std::size_t>(y) * Width + x];
  }
};

struct View {
  double Dpi = 300;
  double EyeInches = 2.5;
  double Mu = 1.0 / 3;
  double E() const { return Dpi * EyeInches; }
  // Whole-dot separation of the two picture points of depth z.
  int Sep(double z) const { return static_cast<int>(std::lround((1 - Mu * z) / (2 - Mu * z) * E())); }
};

// True when the rays from (x, y) to both eyes pass above the surface beside
// it, walked dot by dot until they are above the near plane.
inline bool SeenByBoth(const Depth& d, const View& v, int x, int y) {
  const double z = d.At(x, y);
  for (int t = 1;; ++t) {
    const double ray = z + 2 * (2 - v.Mu * z) * t / (v.Mu * v.E());
    if (d.At(x - t, y) >= ray || d.At(x + t, y) >= ray) return false;
    if (ray >= 1) return true;
  }
}

// Mismatch counts of the picture for one candidate separation s: for the
// pixel pairs (i, i + s), running sums along every row. With byDifference
// the pairs count by how far their grey levels differ (for filtered
// pictures, whose partners are close but not equal).
class MismatchSums {
 public:
  MismatchSums(const Dots& p, int s, bool byDifference = false)
      : W_(p.Width), S_(s), Sum_(static_cast<std::size_t>(p.Height) * (p.Width + 1)) {
    for (int y = 0; y < p.Height; ++y) {
      int* row = &Sum_[static_cast<std::size_t>(y) * (W_ + 1)];
      const uint32_t* dots = &p.V[static_cast<std::size_t>(y) * W_];
      row[0] = 0;
      int i = 0;
      for (; i + s < W_; ++i) {
        const int a = static_cast<int>(dots[i]), b = static_cast<int>(dots[i + s]);
        row[i + 1] = row[i] + (byDifference ? std::abs(a - b) : a != b);
      }
      for (; i < W_; ++i) row[i + 1] = row[i];
    }
  }
  // Mismatches over the pairs centred on columns c - h .. c + h of rows
  // y - v .. y + v (the pair of centre c starts at c - s / 2).
  int Window(int c, int y, int h, int v) const {
    const int first = c - S_ / 2 - h, last = c - S_ / 2 + h;
    int n = 0;
    for (int r = y - v; r <= y + v; ++r) {
      const int* row = &Sum_[static_cast<std::size_t>(r) * (W_ + 1)];
      n += row[last + 1] - row[first];
    }
    return n;
  }

 private:
  int W_;
  int S_;
  std::vector<int> Sum_;
};

// The share of interior pixels (both eyes see the window at one depth) whose
// separation is recovered within one dot, with the window sizes of the
// still-picture quality tests; interior counts them.
inline double RecoveredShare(const Dots& p, const Depth& d, const View& v, long* interiorOut = nullptr) {
  constexpr int HalfWidth = 4, HalfHeight = 2;
  const int lo = v.Sep(1) - 3, hi = v.Sep(0) + 3;
  const int w = p.Width, h = p.Height;
  const int margin = hi / 2 + HalfWidth + 4;
  long interior = 0, recovered = 0;
  std::vector<MismatchSums> sums;
  for (int s = lo; s <= hi; ++s) sums.emplace_back(p, s);
  for (int y = HalfHeight; y < h - HalfHeight; y += 2)
    for (int c = margin; c < w - margin; c += 2) {
      const int target = v.Sep(d.At(c, y));
      bool inside = true;
      for (int r = y - HalfHeight; inside && r <= y + HalfHeight; ++r)
        for (int i = c - HalfWidth - 1; inside && i <= c + HalfWidth + 1; ++i)
          inside = SeenByBoth(d, v, i, r) && std::abs(v.Sep(d.At(i, r)) - target) <= 1;
      if (!inside) continue;
      ++interior;
      int best = 0, bestCount = 1 << 30;
      for (int s = lo; s <= hi; ++s) {
        const int n = sums[static_cast<std::size_t>(s - lo)].Window(c, y, HalfWidth, HalfHeight);
        if (n < bestCount) bestCount = n, best = s;
      }
      recovered += std::abs(best - target) <= 1;
    }
  if (interiorOut) *interiorOut = interior;
  return interior ? static_cast<double>(recovered) / interior : 0;
}

}  // namespace px::stereo::test
