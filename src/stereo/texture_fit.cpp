#include "stereo/texture_fit.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace px::stereo {
namespace {

struct FittedSize {
  int Width = 0, Height = 0;  // the whole tile
  int Rows = 0;               // the rows made of it
};

FittedSize SizeOf(const ColourTexture& t, int tileWidth, int rows) {
  FittedSize f;
  f.Width = tileWidth;
  const double h = std::round(static_cast<double>(t.Height) * tileWidth / t.Width);
  f.Height = static_cast<int>(std::clamp(h, 1.0, 2.0 * MaxFittedTexturePixels));
  f.Rows = std::max(1, std::min(f.Height, rows));
  return f;
}

}  // namespace

int TileWidth(const Pattern& p, const Geometry& g) {
  switch (p.Fit) {
    case Pattern::TileFit::FarSeparation: return FarSeparation(g);
    case Pattern::TileFit::Width: return p.TileWidth;
    case Pattern::TileFit::Own: break;
  }
  return p.Texture ? p.Texture->Width : 0;
}

std::string CheckTextureFit(const ColourTexture& t, int tileWidth, int rows) {
  if (tileWidth < 1) return "a texture tile " + std::to_string(tileWidth) + " dots wide: it must be at least 1";
  const FittedSize f = SizeOf(t, tileWidth, rows);
  if (static_cast<long long>(f.Width) * f.Rows > MaxFittedTexturePixels)
    return "the texture fitted to a tile " + std::to_string(tileWidth) + " dots wide would be " +
           std::to_string(f.Width) + " x " + std::to_string(f.Rows) + " dots: too large";
  return "";
}

namespace {

// The most taps a kernel may have for its weights to be listed for every
// phase across (the lists are made again for every row).
constexpr int MaxListedTaps = 32 * 32;

int Wrapped(int a, int n) {
  const int m = a % n;
  return m < 0 ? m + n : m;
}

// The filter's tables, made by pixman: for each of 2^bits phases a table of
// Width (across) or Height (down) weights in 16.16 fixed point.
struct Kernel {
  std::vector<pixman_fixed_t> Values;
  int Width = 0, Height = 0, XBits = 0, YBits = 0;
  const pixman_fixed_t* Across(int phase) const { return Values.data() + 4 + phase * Width; }
  const pixman_fixed_t* Down(int phase) const {
    return Values.data() + 4 + (std::size_t{1} << XBits) * Width + phase * Height;
  }
};

// Growing, a cubic through the source pixels, seen through a box one dot
// wide; shrinking, a Lanczos window as wide as the pixels one dot covers.
Kernel MakeKernel(double sx, double sy) {
  const auto sample = [](double s) { return s > 1 ? PIXMAN_KERNEL_LANCZOS3 : PIXMAN_KERNEL_BOX; };
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(std::max(1.0, sx)), pixman_double_to_fixed(std::max(1.0, sy)),
      PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, sample(sx), sample(sy), 4, 4);
  if (!params) throw std::bad_alloc();
  Kernel k;
  k.Values.assign(params, params + count);
  std::free(params);
  k.Width = pixman_fixed_to_int(k.Values[0]);
  k.Height = pixman_fixed_to_int(k.Values[1]);
  k.XBits = pixman_fixed_to_int(k.Values[2]);
  k.YBits = pixman_fixed_to_int(k.Values[3]);
  return k;
}

// The kernel for the scales, the last one kept: every strip of a texture
// takes the same, and making it (each weight of each phase integrated, a
// sine at each step for Lanczos) cost a tenth of fitting the strip.
std::shared_ptr<const Kernel> KernelFor(double sx, double sy) {
  static std::mutex lock;
  static std::shared_ptr<const Kernel> last;
  static double lastX = 0, lastY = 0;
  std::lock_guard hold(lock);
  if (!last || lastX != sx || lastY != sy) {
    last = std::make_shared<const Kernel>(MakeKernel(sx, sy));
    lastX = sx;
    lastY = sy;
  }
  return last;
}

// A tap's weight: the product of its weights across and down, rounded to
// 16.16 as pixman rounds it.
int TapWeight(pixman_fixed_t across, pixman_fixed_t down) {
  return static_cast<int>((int64_t{across} * down + 0x8000) >> 16);
}

// A sample position in 16.16 rounded to the middle of its phase, the phase,
// and the first source pixel the kernel covers.
struct Place {
  int Phase, First;
};
Place PlaceOf(pixman_fixed_t at, int bits, int taps) {
  const int shift = 16 - bits;
  at = ((at >> shift) << shift) + ((1 << shift) >> 1);
  const pixman_fixed_t half = ((taps << 16) - pixman_fixed_1) >> 1;
  return {(at & 0xFFFF) >> shift, pixman_fixed_to_int(at - pixman_fixed_e - half)};
}

// Rows y0 to y1 of the fitted texture into out (those rows only): the
// convolution pixman's separable filter makes of the texture scaled and
// repeated, to the bit (the test holds it to pixman's own), in less than
// half its time. Each dot sums the source pixels under its kernel, each with
// the product of its two weights rounded as pixman rounds it, so it is not
// separable; what is saved is the work around the sums: the places and
// weights are worked out once a row, not once a dot, the taps whose weight
// rounds to 0 are left out, and red and blue are summed in one word.
void FitRows(const ColourTexture& t, const FittedSize& f, int y0, int y1, uint32_t* out) {
  // Source pixels per picture dot, across and down, as pixman's transform
  // holds them; the centre of dot (x, y) lands on the source at scale times
  // (x + 1/2, y + 1/2), rounded to 16.16.
  const double sx = static_cast<double>(t.Width) / f.Width, sy = static_cast<double>(t.Height) / f.Height;
  const pixman_fixed_t ux = pixman_double_to_fixed(sx), uy = pixman_double_to_fixed(sy);
  const auto centre = [](pixman_fixed_t scale, int i) {
    return static_cast<pixman_fixed_t>((int64_t{scale} * (int64_t{i} * 65536 + 32768) + 32768) >> 16);
  };
  const std::shared_ptr<const Kernel> kernel = KernelFor(sx, sy);
  const Kernel& k = *kernel;
  const int phases = 1 << k.XBits;
  std::vector<Place> across(static_cast<std::size_t>(f.Width));
  const pixman_fixed_t x0 = centre(ux, 0);
  // Each dot a step of ux on from the first, in 16.16 as pixman steps it.
  for (int x = 0; x < f.Width; ++x)
    across[static_cast<std::size_t>(x)] =
        PlaceOf(static_cast<pixman_fixed_t>(int64_t{x0} + int64_t{x} * ux), k.XBits, k.Width);

  struct Tap {
    int Row, Column, Weight;  // the kernel's row and column, the weight
  };
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(phases));
  struct Near {
    std::size_t Offset;  // from the first source pixel under the kernel
    int Weight;
  };
  std::vector<std::vector<Near>> near(static_cast<std::size_t>(phases));
  std::vector<std::size_t> rowStart(static_cast<std::size_t>(k.Height));
  const uint32_t* src = t.Rgb.data();
  // A kernel of a texture shrunk many times is worked out dot by dot
  // rather than held for every phase.
  const bool listed = k.Width * k.Height <= MaxListedTaps;
  for (int y = y0; y < y1; ++y) {
    const Place down = PlaceOf(centre(uy, y), k.YBits, k.Height);
    const pixman_fixed_t* wy = k.Down(down.Phase);
    for (int i = 0; i < k.Height; ++i)
      rowStart[static_cast<std::size_t>(i)] = static_cast<std::size_t>(Wrapped(down.First + i, t.Height)) * t.Width;
    for (int p = 0; p < phases && listed; ++p) {
      auto& all = taps[static_cast<std::size_t>(p)];
      auto& inside = near[static_cast<std::size_t>(p)];
      all.clear();
      inside.clear();
      const pixman_fixed_t* wx = k.Across(p);
      for (int i = 0; i < k.Height; ++i)
        for (int j = 0; j < k.Width; ++j) {
          const int w = TapWeight(wx[j], wy[i]);
          if (w == 0) continue;
          all.push_back({i, j, w});
          inside.push_back({rowStart[static_cast<std::size_t>(i)] + static_cast<std::size_t>(j), w});
        }
    }
    uint32_t* row = out + static_cast<std::size_t>(y - y0) * f.Width;
    for (int x = 0; x < f.Width; ++x) {
      const Place& at = across[static_cast<std::size_t>(x)];
      // Red and blue 32 bits apart in one word: each sum fits 32 signed
      // bits, so the low one's borrows from the high are undone after.
      uint64_t rb = 0;
      int64_t g = 0;
      const auto add = [&](uint32_t pixel, int w) {
        rb += (uint64_t{pixel >> 16 & 0xFF} << 32 | (pixel & 0xFF)) * static_cast<uint64_t>(int64_t{w});
        g += static_cast<int64_t>(pixel >> 8 & 0xFF) * w;
      };
      if (!listed) {
        const pixman_fixed_t* wx = k.Across(at.Phase);
        for (int i = 0; i < k.Height; ++i)
          for (int j = 0; j < k.Width; ++j)
            if (const int w = TapWeight(wx[j], wy[i]))
              add(src[rowStart[static_cast<std::size_t>(i)] + static_cast<std::size_t>(Wrapped(at.First + j, t.Width))], w);
      } else if (at.First >= 0 && at.First + k.Width <= t.Width) {
        const uint32_t* first = src + at.First;
        for (const Near& n : near[static_cast<std::size_t>(at.Phase)]) add(first[n.Offset], n.Weight);
      } else {
        for (const Tap& n : taps[static_cast<std::size_t>(at.Phase)])
          add(src[rowStart[static_cast<std::size_t>(n.Row)] + static_cast<std::size_t>(Wrapped(at.First + n.Column, t.Width))],
              n.Weight);
      }
      const auto b = static_cast<int32_t>(static_cast<uint32_t>(rb));
      const int64_t r = (static_cast<int64_t>(rb) - b) >> 32;
      const auto channel = [](int64_t sum) { return static_cast<uint32_t>(std::clamp<int64_t>((sum + 0x8000) >> 16, 0, 255)); };
      row[x] = channel(r) << 16 | channel(g) << 8 | channel(b);
    }
  }
}

}  // namespace

ColourTexture FittedFrame(const ColourTexture& t, int tileWidth, int rows) {
  const FittedSize f = SizeOf(t, tileWidth, rows);
  ColourTexture out;
  out.Width = f.Width;
  out.Height = f.Rows;
  out.Rgb.assign(static_cast<std::size_t>(f.Width) * static_cast<std::size_t>(f.Rows), 0);
  return out;
}

void FitTextureRows(const ColourTexture& t, int tileWidth, ColourTexture& fitted, int y0, int y1) {
  const FittedSize f = SizeOf(t, tileWidth, fitted.Height);
  uint32_t* out = fitted.Rgb.data() + static_cast<std::size_t>(y0) * f.Width;
  if (f.Width == t.Width && f.Height == t.Height) {
    std::copy(t.Rgb.begin() + static_cast<long>(y0) * t.Width, t.Rgb.begin() + static_cast<long>(y1) * t.Width, out);
    return;
  }
  FitRows(t, f, y0, y1, out);
}

}  // namespace px::stereo
