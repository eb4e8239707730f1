// The depth of generated pictures recovered from their dots alone, and the
// geometry behind it checked against hand-worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <set>

#include "picture_check.h"
#include "render_helper.h"
#include "stereo/geometry.h"

namespace px::stereo::test {
namespace {

// Far background, a plane half-way up and a near plane inside it.
Depth Planes(int w, int h) {
  Depth d{w, h, std::vector<float>(static_cast<std::size_t>(w) * h, 0.0f)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float z = 0;
      if (y >= h / 6 && y < h - h / 6 && x >= w / 5 && x < w - w / 5) z = 0.5f;
      if (y >= h / 3 && y < h - h / 3 && x >= 2 * w / 5 && x < w - 2 * w / 5) z = 1.0f;
      d.Z[static_cast<std::size_t>(y) * w + x] = z;
    }
  return d;
}

// A half sphere on the far plane, radius 0.45 of the height.
Depth Sphere(int w, int h) {
  Depth d{w, h, std::vector<float>(static_cast<std::size_t>(w) * h, 0.0f)};
  const double r = 0.45 * h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5 - w / 2.0) / r, dy = (y + 0.5 - h / 2.0) / r;
      const double q = 1 - dx * dx - dy * dy;
      d.Z[static_cast<std::size_t>(y) * w + x] = q > 0 ? static_cast<float>(std::sqrt(q)) : 0.0f;
    }
  return d;
}

struct Recovery {
  long Interior = 0;   // evaluated pixels whose window both eyes see at one depth
  long Evaluated = 0;
  long Recovered = 0;  // interior pixels recovered at the expected separation +- 1
  long Echoes = 0;     // windows matching at a separation no surface asks for
};

constexpr int HalfWidth = 4;   // window: 9 pairs across
constexpr int HalfHeight = 2;  // and 5 rows
constexpr int EchoMismatches = 3;

// Recovers the separation at every other pixel: the candidate with the
// fewest mismatches over the window. planeSeps, when given, are the only
// separations the scene asks for; a near-perfect match at any other
// separation up to the far plane's (down to a few dots, which a viewer sees
// as far in front) is an echo.
Recovery Recover(const Dots& p, const Depth& d, const View& v, const std::set<int>& planeSeps = {}) {
  const int sMax = v.Sep(0), sMin = v.Sep(1);
  const int lo = planeSeps.empty() ? sMin - 3 : 2, hi = sMax + 3;
  const int w = p.Width, h = p.Height;
  std::vector<uint8_t> seen(static_cast<std::size_t>(w) * h);
  std::vector<int> want(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seen[static_cast<std::size_t>(y) * w + x] = SeenByBoth(d, v, x, y);
      want[static_cast<std::size_t>(y) * w + x] = v.Sep(d.At(x, y));
    }
  struct Pixel {
    int X, Y;
    bool Interior;
    int Best = 0, BestCount = 1 << 30;
  };
  std::vector<Pixel> pixels;
  const int margin = hi / 2 + HalfWidth + 4;
  for (int y = HalfHeight; y < h - HalfHeight; y += 2)
    for (int c = margin; c < w - margin; c += 2) {
      bool interior = true;
      const int target = want[static_cast<std::size_t>(y) * w + c];
      for (int r = y - HalfHeight; interior && r <= y + HalfHeight; ++r)
        for (int i = c - HalfWidth - 1; interior && i <= c + HalfWidth + 1; ++i)
          interior = seen[static_cast<std::size_t>(r) * w + i] && std::abs(want[static_cast<std::size_t>(r) * w + i] - target) <= 1;
      pixels.push_back({c, y, interior});
    }
  Recovery out;
  for (int s = lo; s <= hi; ++s) {
    const MismatchSums sums(p, s);
    bool echoCandidate = !planeSeps.empty();
    for (int sp : planeSeps) echoCandidate = echoCandidate && std::abs(s - sp) > 1;
    if (!echoCandidate && s < sMin - 3) continue;
    for (Pixel& px : pixels) {
      const int n = sums.Window(px.X, px.Y, HalfWidth, HalfHeight);
      if (n < px.BestCount) {
        px.BestCount = n;
        px.Best = s;
      }
      if (echoCandidate && n <= EchoMismatches) ++out.Echoes;
    }
  }
  for (const Pixel& px : pixels) {
    ++out.Evaluated;
    if (!px.Interior) continue;
    ++out.Interior;
    if (std::abs(px.Best - want[static_cast<std::size_t>(px.Y) * w + px.X]) <= 1) ++out.Recovered;
  }
  return out;
}

// A texture of random colours, wider than any separation checked below is
// far from a multiple of, so its own repeats cannot pass for depth.
const ColourTexture& NoiseTexture() {
  static const ColourTexture t = [] {
    ColourTexture n{211, 101, {}};
    uint32_t state = 12345;
    for (int i = 0; i < n.Width * n.Height; ++i) {
      state = state * 1664525u + 1013904223u;
      n.Rgb.push_back(state >> 8);
    }
    return n;
  }();
  return t;
}

Pattern Dotted(Pattern::Kind kind) {
  Pattern p;
  p.What = kind;
  if (kind == Pattern::Kind::Grey) p.Levels = 8;
  if (kind == Pattern::Kind::Palette) p.Colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x000000, 0xFFFFFF};
  if (kind == Pattern::Kind::Texture) p.Texture = &NoiseTexture();
  return p;
}

struct QualityCase {
  const char* Name;
  double Dpi;
  Depth (*Scene)(int, int);
  Pattern::Kind Dots;
};

// Pictures 6 x 2 inches: wide enough for the far separation several times.
TEST(StereogramQuality, DepthIsRecoveredOnPlanesAndSphere) {
  using K = Pattern::Kind;
  const QualityCase cases[] = {
      {"planes 150 DPI", 150, Planes, K::Dots},          {"planes 300 DPI", 300, Planes, K::Dots},
      {"sphere 150 DPI", 150, Sphere, K::Dots},          {"sphere 300 DPI", 300, Sphere, K::Dots},
      {"grey planes 150 DPI", 150, Planes, K::Grey},     {"grey sphere 300 DPI", 300, Sphere, K::Grey},
      {"colour planes 150 DPI", 150, Planes, K::Palette}, {"colour sphere 300 DPI", 300, Sphere, K::Palette},
      {"texture planes 150 DPI", 150, Planes, K::Texture}, {"texture sphere 300 DPI", 300, Sphere, K::Texture},
  };
  for (const QualityCase& c : cases) {
    SCOPED_TRACE(c.Name);
    View v;
    v.Dpi = c.Dpi;
    const Depth d = c.Scene(static_cast<int>(6 * c.Dpi), static_cast<int>(2 * c.Dpi));
    StereogramSettings s = SettingsFor(d, v, 17);
    s.Dots = Dotted(c.Dots);
    const Recovery r = Recover(Render(d, s), d, v);
    ASSERT_GT(r.Interior, r.Evaluated / 2) << "too little of the picture is checked";
    EXPECT_GE(static_cast<double>(r.Recovered) / r.Interior, 0.99)
        << r.Recovered << " of " << r.Interior << " interior pixels recovered";
  }
}

// Random colours a pixel, w x h.
ColourTexture RandomTexture(int w, int h, uint32_t seed) {
  ColourTexture t{w, h, {}};
  for (int i = 0; i < w * h; ++i) {
    seed = seed * 1664525u + 1013904223u;
    t.Rgb.push_back(seed >> 8);
  }
  return t;
}

// A texture narrower than the far separation (188 dots at 150 DPI) repeats
// inside the strip and matches itself at twice and three times its width; a
// wider one leaves a seam once per strip. Fitted to the strip, both are
// recovered as well as dots.
TEST(StereogramQuality, RandomTexturesOfAnyWidthAreRecovered) {
  View v;
  v.Dpi = 150;
  for (int width : {64, 200}) {
    const ColourTexture texture = RandomTexture(width, width, 7);
    for (Depth (*scene)(int, int) : {Planes, Sphere}) {
      SCOPED_TRACE(width);
      const Depth d = scene(900, 300);
      StereogramSettings s = SettingsFor(d, v, 3);
      s.Dots.What = Pattern::Kind::Texture;
      s.Dots.Texture = &texture;
      const Recovery fitted = Recover(Render(d, s), d, v);
      ASSERT_GT(fitted.Interior, fitted.Evaluated / 2);
      EXPECT_GE(static_cast<double>(fitted.Recovered) / fitted.Interior, 0.99)
          << fitted.Recovered << " of " << fitted.Interior;
    }
  }
}

// The fitted texture is made in strips on as many threads as the picture
// is: shrunk (a 600-pixel texture) or grown (a 64-pixel one) to the tile,
// the picture is the same on 1, 3 and 8 threads.
TEST(StereogramQuality, AFittedTextureIsTheSameForAnyThreads) {
  View v;
  v.Dpi = 150;
  const Depth d = Sphere(600, 300);
  for (int width : {64, 600}) {
    SCOPED_TRACE(width);
    const ColourTexture texture = RandomTexture(width, width, 5);
    StereogramSettings s = SettingsFor(d, v, 3);
    s.Dots.What = Pattern::Kind::Texture;
    s.Dots.Texture = &texture;
    s.Threads = 1;
    const Dots one = Render(d, s);
    for (int threads : {3, 8}) {
      s.Threads = threads;
      EXPECT_EQ(Render(d, s).V, one.V) << threads << " threads";
    }
  }
}

// The smallest distance at which the picture's columns from .. to - 1 repeat
// (95 % of the pixels equal to the one that far to the right), 0 for none.
int SmallestRepeat(const Dots& p, int from, int to) {
  for (int lag = 2; lag < to - from; ++lag) {
    long same = 0, n = 0;
    for (int y = 0; y < p.Height; ++y)
      for (int x = from; x + lag < to; ++x, ++n) same += p.At(x, y) == p.At(x + lag, y);
    if (same > 0.95 * n) return lag;
  }
  return 0;
}

// The largest step between neighbouring pixels in any colour channel.
int LargestStep(const Dots& p) {
  int most = 0;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x + 1 < p.Width; ++x)
      for (int shift : {16, 8, 0})
        most = std::max(most, std::abs(static_cast<int>(p.At(x, y) >> shift & 255) -
                                       static_cast<int>(p.At(x + 1, y) >> shift & 255)));
  return most;
}

// On the far plane alone the picture repeats once a far separation, and the
// strip in its middle (where the texture shows as it is) repeats at the tile's
// width: not at all when the tile is one separation wide. A smooth seamless
// texture wider than the strip shows no seam once fitted, and one at every
// strip at its own size.
TEST(StereogramQuality, TextureTileIsOneFarSeparationWithoutSeams) {
  View v;
  v.Dpi = 150;
  const int far = v.Sep(0);
  ASSERT_EQ(far, 188);
  const Depth flat{900, 60, std::vector<float>(900 * 60, 0.0f)};
  const int strip0 = 450 - far / 2, strip1 = 450 + far / 2;
  const ColourTexture random = RandomTexture(64, 64, 11);
  StereogramSettings s = SettingsFor(flat, v, 1);
  s.Dots.What = Pattern::Kind::Texture;
  s.Dots.Texture = &random;
  const Dots fitted = Render(flat, s);
  EXPECT_EQ(SmallestRepeat(fitted, 0, 900), far);
  EXPECT_EQ(SmallestRepeat(fitted, strip0, strip1), 0);
  s.Dots.Fit = Pattern::TileFit::Width;
  s.Dots.TileWidth = 94;
  EXPECT_EQ(SmallestRepeat(Render(flat, s), strip0, strip1), 94);
  s.Dots.Fit = Pattern::TileFit::Own;
  EXPECT_EQ(SmallestRepeat(Render(flat, s), strip0, strip1), 64);

  // Red and green rising and falling once across 200 pixels, a quarter turn
  // apart: steps of at most 4.
  ColourTexture wave{200, 8, {}};
  const auto level = [](double a) { return static_cast<uint32_t>(std::lround(127.5 + 127 * a)); };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 200; ++x)
      wave.Rgb.push_back(level(std::sin(2 * M_PI * x / 200)) << 16 | level(std::cos(2 * M_PI * x / 200)) << 8);
  s.Dots.Texture = &wave;
  s.Dots.Fit = Pattern::TileFit::FarSeparation;
  EXPECT_LE(LargestStep(Render(flat, s)), 8);
  s.Dots.Fit = Pattern::TileFit::Own;
  EXPECT_GE(LargestStep(Render(flat, s)), 20) << "the check cannot see a seam";
}

// Separations recovered to a quarter of a dot from a grey picture: the
// partner of a pixel at a fractional separation is interpolated between the
// two pixels it falls on (a picture built finer and box-filtered down is
// exactly that interpolation), and the candidate with the smallest sum of
// grey differences over the window wins. Over the sphere's inside: the share
// within one dot of the depth's whole separation, and the mean distance from
// its exact one.
struct FineRecovery {
  double WithinOne = 0;
  double MeanError = 0;
};

FineRecovery RecoverFinely(const Dots& p, const Depth& d, const View& v) {
  const int lo = v.Sep(1) - 3, hi = v.Sep(0) + 3;
  FineRecovery out;
  long n = 0, within = 0;
  double error = 0;
  for (int y = p.Height / 4; y < 3 * p.Height / 4; y += 3)
    for (int c = p.Width / 2 - p.Height / 5; c < p.Width / 2 + p.Height / 5; c += 3) {
      double best = 0, bestCost = 1e30;
      for (int q = lo * 4; q <= hi * 4; ++q) {
        const double s = q / 4.0;
        const int whole = q / 4, part = q % 4;
        double cost = 0;
        for (int r = y - HalfHeight; r <= y + HalfHeight; ++r)
          for (int i = c - whole / 2 - HalfWidth; i <= c - whole / 2 + HalfWidth; ++i) {
            const double partner = (p.At(i + whole, r) * (4 - part) + p.At(i + whole + 1, r) * part) / 4.0;
            cost += std::abs(p.At(i, r) - partner);
          }
        if (cost < bestCost) bestCost = cost, best = s;
      }
      const double z = d.At(c, y);
      error += std::abs(best - (1 - v.Mu * z) / (2 - v.Mu * z) * v.E());
      within += std::abs(best - v.Sep(z)) <= 1;
      ++n;
    }
  out.WithinOne = static_cast<double>(within) / n;
  out.MeanError = error / n;
  return out;
}

// Built four times wider and filtered down, a grey picture carries depth
// steps finer than a dot: recovered as well, and closer to the exact depth.
TEST(StereogramQuality, OversamplingFollowsTheDepthAtLeastAsClosely) {
  View v;
  v.Dpi = 150;
  const Depth d = Sphere(900, 300);
  StereogramSettings s = SettingsFor(d, v, 23);
  s.Dots = Dotted(Pattern::Kind::Grey);
  const FineRecovery plain = RecoverFinely(Render(d, s), d, v);
  s.Oversample = 4;
  const FineRecovery fine = RecoverFinely(Render(d, s), d, v);
  EXPECT_GE(plain.WithinOne, 0.99);
  EXPECT_GE(fine.WithinOne, 0.99);
  EXPECT_LE(fine.MeanError, plain.MeanError);
  std::printf("mean distance from the exact separation: %.3f dots, oversampled x4 %.3f dots\n", plain.MeanError,
              fine.MeanError);
}

// Without hidden-surface removal the chains of the planes' edges make
// near-perfect matches at separations no plane has; with it they are gone.
TEST(StereogramQuality, PlanesShowNoEchoes) {
  for (double dpi : {150.0, 300.0}) {
    SCOPED_TRACE(dpi);
    View v;
    v.Dpi = dpi;
    const Depth d = Planes(static_cast<int>(6 * dpi), static_cast<int>(1 * dpi));
    const std::set<int> seps = {v.Sep(0), v.Sep(0.5), v.Sep(1)};
    StereogramSettings s = SettingsFor(d, v, 5);
    EXPECT_EQ(Recover(Render(d, s), d, v, seps).Echoes, 0);
    s.HiddenSurface = false;
    EXPECT_GT(Recover(Render(d, s), d, v, seps).Echoes, 0) << "the check cannot see echoes";
  }
}

// At 72 DPI with eyes 2.5 in apart and mu 1/3 (E = 180 dots) the far plane
// asks for 90 dots and the near plane 72; rays from the far plane rise 1/15
// of the depth range per dot, so a far point up to 15 dots beside a near
// plane is hidden from one eye.
TEST(StereogramQuality, StepEdgeHidesFifteenFarColumnsFromOneEye) {
  const int w = 600, h = 240, near0 = 250, near1 = 400;
  Depth d{w, h, std::vector<float>(static_cast<std::size_t>(w) * h, 0.0f)};
  for (int y = 0; y < h; ++y)
    for (int x = near0; x < near1; ++x) d.Z[static_cast<std::size_t>(y) * w + x] = 1.0f;
  View v;
  v.Dpi = 72;
  // How often the far pair of column x, (x - 45, x + 45), is of one colour.
  const auto sameRate = [&](const Dots& p, int x) {
    int same = 0;
    for (int y = 0; y < h; ++y) same += p.At(x - 45, y) == p.At(x + 45, y);
    return static_cast<double>(same) / h;
  };
  StereogramSettings s = SettingsFor(d, v, 99);
  const Dots p = Render(d, s);
  for (int x = near0 - 15; x < near0; ++x) EXPECT_LT(sameRate(p, x), 0.75) << "column " << x;
  for (int x = near1; x < near1 + 15; ++x) EXPECT_LT(sameRate(p, x), 0.75) << "column " << x;
  for (int x : {near0 - 16, near0 - 40, near1 + 15, near1 + 40}) EXPECT_EQ(sameRate(p, x), 1.0) << "column " << x;
  s.HiddenSurface = false;
  const Dots all = Render(d, s);
  for (int x = near0 - 15; x < near0; ++x) EXPECT_EQ(sameRate(all, x), 1.0) << "column " << x;
}

TEST(StereogramGeometry, WorkedValues) {
  struct Case {
    double Dpi;
    int Far, Near, Planes;
  };
  for (const Case& c : {Case{72, 90, 72, 19}, Case{300, 375, 300, 76}}) {
    Geometry g;
    g.Dpi = c.Dpi;
    EXPECT_EQ(FarSeparation(g), c.Far) << c.Dpi;
    EXPECT_EQ(NearSeparation(g), c.Near) << c.Dpi;
    EXPECT_EQ(DepthPlanes(g), c.Planes) << c.Dpi;
  }
}

}  // namespace
}  // namespace px::stereo::test
