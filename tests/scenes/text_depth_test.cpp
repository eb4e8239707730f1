// Words drawn as depth: the letters are where Pango draws them, fitted in the
// margin, at the chosen depth, rounded by the bevel; the family really used
// is reported; an empty text is refused.
#include <cairo.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "scenes/text_depth.h"

namespace px::scenes::test {
namespace {

// Pango's own glyph mask of the text in the font at the given size and
// position, taken where the letters cover half a dot or more.
std::vector<uint8_t> PangoMask(const std::string& text, const std::string& font, double pixels, double x, double y,
                               int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  PangoFontDescription* description = pango_font_description_from_string(font.c_str());
  pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  pango_layout_set_text(layout, text.c_str(), -1);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_surface_flush(surface);
  std::vector<uint8_t> mask(width * height);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) mask[r * width + c] = data[r * stride + c] >= 128;
  pango_font_description_free(description);
  g_object_unref(layout);
  cairo_font_options_destroy(options);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return mask;
}

struct Box {
  int X0 = 1 << 30, Y0 = 1 << 30, X1 = -1, Y1 = -1;
};
Box LettersBox(const DepthImage& d) {
  Box b;
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x)
      if (d.At(x, y) != FarLevel) {
        b.X0 = std::min(b.X0, x);
        b.Y0 = std::min(b.Y0, y);
        b.X1 = std::max(b.X1, x);
        b.Y1 = std::max(b.Y1, y);
      }
  return b;
}

TEST(TextDepth, LettersStandWherePangoDrawsThemFittedInTheMargin) {
  struct Case {
    const char* Name;
    std::string Text;
    int Width, Height, Margin;
  };
  const Case cases[] = {
      {"one wide line", "HELLO", 600, 300, 20},
      {"two lines in a tall picture", "3D\nWORLD", 300, 500, 12},
      {"right to left", "שלום עולם", 500, 200, 10},
      {"mixed scripts", "Ünïcode ∑ Ωμέγα", 640, 160, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TextSettings s;
    s.Text = c.Text;
    s.Width = c.Width;
    s.Height = c.Height;
    s.Margin = c.Margin;
    s.Depth = 0.6;
    TextDepth out;
    std::string error;
    ASSERT_TRUE(RenderText(s, out, error)) << error;
    EXPECT_EQ(out.FamilyUsed, "DejaVu Sans");
    const std::vector<uint8_t> mask =
        PangoMask(c.Text, DefaultFont, out.FontPixels, out.OriginX, out.OriginY, c.Width, c.Height);
    int letters = 0, differ = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) {
      const uint16_t z = out.Depth.Z[i];
      EXPECT_TRUE(z == FarLevel || z == LevelOf(0.6)) << "dot " << i << " at " << z;
      letters += mask[i];
      differ += mask[i] != (z != FarLevel);
    }
    EXPECT_GT(letters, c.Width * c.Height / 20);
    EXPECT_EQ(differ, 0);
    // Inside the margin, touching it on one axis, centred on the other.
    const Box b = LettersBox(out.Depth);
    EXPECT_GE(b.X0, c.Margin - 1);
    EXPECT_GE(b.Y0, c.Margin - 1);
    EXPECT_LE(b.X1, c.Width - c.Margin);
    EXPECT_LE(b.Y1, c.Height - c.Margin);
    // (Dots the letters' ink covers by less than half are not letters.)
    const bool fillsWidth = b.X0 <= c.Margin + 2 && b.X1 >= c.Width - c.Margin - 3;
    const bool fillsHeight = b.Y0 <= c.Margin + 2 && b.Y1 >= c.Height - c.Margin - 3;
    EXPECT_TRUE(fillsWidth || fillsHeight) << b.X0 << "," << b.Y0 << " .. " << b.X1 << "," << b.Y1;
    EXPECT_NEAR(b.X0 + b.X1, c.Width - 1, 3);
    EXPECT_NEAR(b.Y0 + b.Y1, c.Height - 1, 3);
  }
}

TEST(TextDepth, RightToLeftTextRunsFromTheRight) {
  // "אב": alef comes first in memory and is drawn on the right. Bet has a
  // flat bar along its bottom, alef has none, so the bottom rows of the
  // pair are full on the left and not on the right.
  TextSettings s;
  s.Width = 400;
  s.Height = 200;
  s.Text = "אב";
  TextDepth pair;
  std::string error;
  ASSERT_TRUE(RenderText(s, pair, error)) << error;
  const Box p = LettersBox(pair.Depth);
  const int mid = (p.X0 + p.X1) / 2;
  const auto bottomFill = [&](int x0, int x1) {
    int best = 0;
    for (int y = p.Y1 - 8; y <= p.Y1; ++y) {
      int n = 0;
      for (int x = x0; x <= x1; ++x) n += pair.Depth.At(x, y) != FarLevel;
      best = std::max(best, n);
    }
    return double(best) / (x1 - x0 + 1);
  };
  EXPECT_GT(bottomFill(p.X0, mid), 0.7);  // bet
  EXPECT_LT(bottomFill(mid, p.X1), 0.6);  // alef
}

TEST(TextDepth, TheBevelRoundsTheEdgesUpToTheFace) {
  // A thick "I": from the outline inwards the depth rises along a quarter
  // circle over the bevel, reaching the face only where the stroke is wider
  // than twice the bevel.
  TextSettings s;
  s.Text = "I";
  s.Width = 300;
  s.Height = 300;
  s.Depth = 0.8;
  TextDepth hard, round;
  std::string error;
  ASSERT_TRUE(RenderText(s, hard, error)) << error;
  s.BevelDots = 10;
  ASSERT_TRUE(RenderText(s, round, error)) << error;
  // The same letter shape; only the depth inside differs.
  ASSERT_EQ(hard.Depth.Z.size(), round.Depth.Z.size());
  for (std::size_t i = 0; i < hard.Depth.Z.size(); ++i)
    ASSERT_EQ(hard.Depth.Z[i] != FarLevel, round.Depth.Z[i] != FarLevel) << i;
  // Along the middle row, from the stroke's left edge inwards: distance d
  // from the nearest dot outside gives 0.8 * sqrt(1 - (1 - d / 10)^2).
  const int y = 150;
  int left = 0;
  while (round.Depth.At(left, y) == FarLevel) ++left;
  for (int d = 1; d <= 12; ++d) {
    const double t = std::min(1.0, d / 10.0);
    EXPECT_NEAR(round.Depth.At(left + d - 1, y), 65535 * 0.8 * std::sqrt(1 - (1 - t) * (1 - t)), 2) << "d " << d;
  }
  EXPECT_EQ(hard.Depth.At(left, y), LevelOf(0.8));
  EXPECT_EQ(round.Depth.At(150, y), LevelOf(0.8));
}

TEST(TextDepth, ReportsTheFamilyThatStandsInForAMissingFont) {
  TextSettings s;
  s.Text = "AB";
  s.Width = 200;
  s.Height = 100;
  s.Font = "No Such Family At All Bold";
  TextDepth out;
  std::string error;
  ASSERT_TRUE(RenderText(s, out, error)) << error;
  EXPECT_FALSE(out.FamilyUsed.empty());
  EXPECT_NE(out.FamilyUsed, "No Such Family At All");
  s.Font = "DejaVu Serif";
  ASSERT_TRUE(RenderText(s, out, error)) << error;
  EXPECT_EQ(out.FamilyUsed, "DejaVu Serif");
}

TEST(TextDepth, RefusesWhatCannotBeDrawn) {
  struct Case {
    const char* Name;
    std::string Text;
    int Width, Height, Margin;
    double Depth, Bevel;
  };
  const Case cases[] = {
      {"empty text", "", 100, 100, 0, 1, 0},
      {"only blanks", " \n\t ", 100, 100, 0, 1, 0},
      {"not UTF-8", "A\xff", 100, 100, 0, 1, 0},
      {"no room inside the margin", "A", 100, 100, 50, 1, 0},
      {"depth beyond near", "A", 100, 100, 0, 1.5, 0},
      {"negative bevel", "A", 100, 100, 0, 1, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TextSettings s;
    s.Text = c.Text;
    s.Width = c.Width;
    s.Height = c.Height;
    s.Margin = c.Margin;
    s.Depth = c.Depth;
    s.BevelDots = c.Bevel;
    TextDepth out;
    std::string error;
    EXPECT_FALSE(RenderText(s, out, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_TRUE(out.Depth.Z.empty());
  }
}

}  // namespace
}  // namespace px::scenes::test
