// The generator's entry refuses, with a reason and without writing a byte,
// every call it cannot honour: settings the command line would never pass,
// as a program embedding the library might.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "stereo/stereogram.h"

namespace px::stereo::test {
namespace {

// A small valid call: a 300 x 40 picture at 72 DPI of a flat map.
StereogramSettings Valid() {
  // Each refusal case below starts from these settings and spoils them, so they must pass the
  // check as they stand. At 72 DPI the 300 dots are about 4.2 inches, wide enough for the eyes,
  // while the 60 dots of a later case are 0.8 inches and too narrow.
  StereogramSettings s;
  s.Geo.Dpi = 72;
  s.Width = 300;
  s.Height = 40;
  s.Threads = 2;
  s.Seed = 1;
  return s;
}

DepthMap FlatMap(int w, int h) {
  DepthMap m;
  m.Width = w;
  m.Height = h;
  m.Max = 255;
  // The cast makes the product a size_t rather than an int. A 30 x 4 map gets 120 samples of 128,
  // all in Z; Z8 stays empty, since a map filled at both widths is refused.
  m.Z.assign(static_cast<std::size_t>(w) * h, 128);
  return m;
}

// The control for the refusals below: if the unspoiled call failed too, they would prove nothing
// about the value each case changes.
TEST(SettingsCheck, ValidCallMakesAPicture) {
  const DepthMap map = FlatMap(30, 4);
  const StereogramSettings s = Valid();
  EXPECT_EQ(CheckStereogram(map, s), "");
  const auto encoder = MakePngEncoder(PictureRaster(s));
  MemorySink sink;
  std::string error;
  EXPECT_TRUE(RenderStereogram(map, s, *encoder, sink, {}, error)) << error;
  EXPECT_GT(sink.Bytes.size(), 100u);
}

TEST(SettingsCheck, EveryCallItCannotHonourIsAnErrorAndWritesNothing) {
  // The settings take the texture's address, so it must outlive the lambda that sets it. Being
  // static also lets a lambda without a capture name it.
  static const ColourTexture emptyTexture;
  // It claims 4 x 4, so 16 pixels, and holds 3.
  static const ColourTexture shortTexture{4, 4, std::vector<uint32_t>(3, 0)};
  struct Case {
    const char* Name;
    // A std::function rather than a function pointer, because the case with nan captures it and
    // such a lambda does not convert to a pointer.
    std::function<void(StereogramSettings&, DepthMap&)> Spoil;
    const char* Reason;  // part of the message
  };
  // Ordered comparisons with NaN are false, so a test such as Dpi <= 0 alone would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"no oversampling", [](auto& s, auto&) { s.Oversample = 0; }, "oversampling 0"},
      {"oversampling nine", [](auto& s, auto&) { s.Oversample = 9; }, "oversampling 9"},
      {"texture without its texture",
       [](auto& s, auto&) { s.Dots.What = Pattern::Kind::Texture; }, "needs its texture"},
      {"empty texture",
       [](auto& s, auto&) {
         s.Dots.What = Pattern::Kind::Texture;
         s.Dots.Texture = &emptyTexture;
       },
       "no pixels"},
      {"texture shorter than its size",
       [](auto& s, auto&) {
         s.Dots.What = Pattern::Kind::Texture;
         s.Dots.Texture = &shortTexture;
       },
       "do not match its size"},
      {"empty palette", [](auto& s, auto&) { s.Dots.What = Pattern::Kind::Palette; }, "give 2 to 256 colours"},
      {"one grey level",
       [](auto& s, auto&) {
         s.Dots.What = Pattern::Kind::Grey;
         s.Dots.Levels = 1;
       },
       "grey levels"},
      {"density zero", [](auto& s, auto&) { s.Dots.Density = 0; }, "density of 0"},
      {"empty depth map", [](auto&, auto& m) { m = DepthMap{}; }, "no samples"},
      {"short depth map", [](auto&, auto& m) { m.Z.resize(m.Z.size() / 2); }, "not the 30 x 4"},
      {"depth above its maximum", [](auto&, auto& m) { m.Z[3] = 256; }, "above its maximum of 255"},
      {"no depth range", [](auto&, auto& m) { m.Max = 0; }, "its maximum must be at least 1"},
      {"narrow depth above its maximum",
       [](auto&, auto& m) {
         m.Z8.assign(m.Z.begin(), m.Z.end());
         // With Z left filled the map would also hold its depth at two widths, which is a reason
         // of its own to refuse it.
         m.Z.clear();
         // A byte cannot exceed 255, so the maximum comes down to 200 and one sample is put just
         // above it.
         m.Max = 200;
         m.Z8[5] = 201;
       },
       "above its maximum of 200"},
      {"short narrow depth map",
       [](auto&, auto& m) {
         m.Z8.assign(m.Z.begin(), m.Z.end() - 1);
         m.Z.clear();
       },
       "holds 119 samples, not the 30 x 4"},
      {"depth at two widths", [](auto&, auto& m) { m.Z8.assign(m.Z.begin(), m.Z.end()); }, "two widths"},
      {"texture tile of no width",
       [](auto& s, auto&) {
         static const ColourTexture t{2, 2, {1, 2, 3, 4}};
         s.Dots.What = Pattern::Kind::Texture;
         s.Dots.Texture = &t;
         s.Dots.Fit = Pattern::TileFit::Width;
         s.Dots.TileWidth = 0;
       },
       "tile 0 dots wide"},
      {"texture tile too large",
       [](auto& s, auto&) {
         static const ColourTexture t{1, 4000, std::vector<uint32_t>(4000, 7)};
         s.Dots.What = Pattern::Kind::Texture;
         s.Dots.Texture = &t;
         s.Dots.Fit = Pattern::TileFit::Width;
         // The picture is just 300 x 4000 here; it is the tile, 200000 dots wide from a texture of
         // one column, that is too large.
         s.Dots.TileWidth = 200000;
         s.Height = 4000;
       },
       "too large"},
      {"negative height", [](auto& s, auto&) { s.Height = -5; }, "too small"},
      {"zero width", [](auto& s, auto&) { s.Width = 0; }, "too small"},
      {"side too long", [](auto& s, auto&) { s.Width = MaxSide + 1; }, "too large"},
      {"too many dots",
       [](auto& s, auto&) {
         // The product is 10,000,000,000, which 32 bits would wrap to 1,410,065,408, so the dots
         // must be counted in a wider type.
         s.Width = 100000;
         s.Height = 100000;
       },
       "too large"},
      {"no resolution", [](auto& s, auto&) { s.Geo.Dpi = 0; }, "0 DPI"},
      {"resolution not a number", [nan](auto& s, auto&) { s.Geo.Dpi = nan; }, "DPI"},
      {"no eyes", [](auto& s, auto&) { s.Geo.EyeInches = 0; }, "eye separation"},
      {"depth of one", [](auto& s, auto&) { s.Geo.Mu = 1; }, "between 0 and 1"},
      {"one depth plane", [](auto& s, auto&) { s.Geo.Dpi = 1; }, "depth plane"},
      {"narrower than the eyes", [](auto& s, auto&) { s.Width = 60; }, "not wider than the eye separation"},
      {"no threads", [](auto& s, auto&) { s.Threads = 0; }, "threads"},
      {"coloured anaglyph",
       [](auto& s, auto&) {
         s.Glasses = Anaglyph::RedCyan;
         s.Dots.What = Pattern::Kind::Palette;
         s.Dots.Colours = {0xFF0000, 0x00FF00};
       },
       "black and white or grey dots"},
      {"oversampled anaglyph",
       [](auto& s, auto&) {
         s.Glasses = Anaglyph::RedGreen;
         s.Oversample = 2;
       },
       "no oversampling"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StereogramSettings s = Valid();
    DepthMap map = FlatMap(30, 4);
    c.Spoil(s, map);
    const std::string why = CheckStereogram(map, s);
    EXPECT_NE(why.find(c.Reason), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    RasterInfo info;  // the raster of the valid call: the check must come first
    info.Width = 300;
    info.Height = 40;
    const auto encoder = MakePngEncoder(info);
    MemorySink sink;
    std::string error;
    EXPECT_FALSE(RenderStereogram(map, s, *encoder, sink, {}, error));
    // Rendering must give the very reason the check gives, so a caller may rely on either.
    EXPECT_EQ(error, why);
    EXPECT_TRUE(sink.Bytes.empty());
  }
}

}  // namespace
}  // namespace px::stereo::test
