// The sixel picture, read back with libsixel's decoder, is the framebuffer
// pixel for pixel in the VGA colours.
#include <gtest/gtest.h>
#include <sixel.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/frontend/terminal/picture_output.h"
#include "platform/vga_palette.h"

namespace px {
namespace {

using Framebuffer = Graphics::Framebuffer;

struct Decoded {
  int Width = 0;
  int Height = 0;
  std::vector<Rgb> Pixels;
};

Decoded DecodeSixel(const std::string& bytes) {
  unsigned char* pixels = nullptr;
  unsigned char* palette = nullptr;
  int ncolors = 0;
  Decoded d;
  std::string copy = bytes;
  SIXELSTATUS status =
      sixel_decode_raw(reinterpret_cast<unsigned char*>(copy.data()), static_cast<int>(copy.size()),
                       &pixels, &d.Width, &d.Height, &palette, &ncolors, nullptr);
  EXPECT_TRUE(SIXEL_SUCCEEDED(status));
  if (SIXEL_FAILED(status)) return d;
  d.Pixels.resize(static_cast<size_t>(d.Width) * d.Height);
  for (size_t i = 0; i < d.Pixels.size(); ++i) {
    int index = pixels[i];
    EXPECT_LT(index, ncolors);
    d.Pixels[i] = {palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]};
  }
  free(pixels);
  free(palette);
  return d;
}

// Sixel colours are given in percent, so 0xAA comes back as 171 and 0x55 as
// 84: a colour matches when every channel is within 3 of the VGA value (the
// VGA colours lie at least 85 apart in some channel, so no other is as near).
bool Near(Rgb a, Rgb b) {
  return std::abs(a.R - b.R) <= 3 && std::abs(a.G - b.G) <= 3 && std::abs(a.B - b.B) <= 3;
}

Framebuffer Filled(const std::function<uint8_t(int x, int y)>& colour) {
  Framebuffer fb{};
  for (int y = 0; y < Graphics::Height; ++y)
    for (int x = 0; x < Graphics::Width; ++x) fb[y * Graphics::Width + x] = colour(x, y);
  return fb;
}

TEST(SixelEncoder, DecodesToTheFramebufferPixelForPixel) {
  std::mt19937 random(7);
  struct Case {
    const char* Name;
    Framebuffer Pixels;
  };
  const std::vector<Case> cases = {
      {"random dots in all 16 colours", Filled([&](int, int) { return uint8_t(random() % 16); })},
      {"black with white corners and edges",
       Filled([](int x, int y) {
         return uint8_t(x == 0 || y == 0 || x == 639 || y == 479 ? 15 : 0);
       })},
      {"one colour everywhere", Filled([](int, int) { return uint8_t(12); })},
      {"vertical stripes", Filled([](int x, int) { return uint8_t(x % 16); })},
  };
  auto encoder = MakeSixelEncoder();
  ASSERT_NE(encoder, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string out = encoder->Show(c.Pixels);
    Decoded d = DecodeSixel(out);
    ASSERT_EQ(d.Width, Graphics::Width);  // never scaled
    ASSERT_EQ(d.Height, Graphics::Height);
    int wrong = 0;
    for (size_t i = 0; i < d.Pixels.size(); ++i) {
      if (!Near(d.Pixels[i], VgaPalette[c.Pixels[i]])) {
        if (++wrong <= 3) ADD_FAILURE() << "pixel " << i % 640 << "," << i / 640;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(SixelEncoder, ShowsAtTheTopLeftInSevenBitAndPutsTheCursorBack) {
  auto encoder = MakeSixelEncoder();
  ASSERT_NE(encoder, nullptr);
  std::string out = encoder->Show(Framebuffer{});
  ASSERT_EQ(out.rfind("\x1b" "7" "\x1b[H\x1bP", 0), 0u) << "cursor saved, homed, then DCS";
  // Square pixels and the full size in the raster attributes.
  EXPECT_NE(out.find("\"1;1;640;480"), std::string::npos);
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out.substr(out.size() - 4), "\x1b\\\x1b" "8");
  EXPECT_EQ(std::count_if(out.begin(), out.end(), [](char c) { return (c & 0x80) != 0; }), 0)
      << "8-bit controls would break UTF-8 terminals";
  // Removing clears the cells that hold the picture, and keeps the cursor.
  EXPECT_EQ(encoder->Remove(), "\x1b" "7" "\x1b[H\x1b[2J\x1b" "8");
}

}  // namespace
}  // namespace px
