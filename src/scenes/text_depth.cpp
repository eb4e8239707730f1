/*
 * Turns a UTF-8 string into a depth picture. After the settings are checked, Pango lays the text
 * out at a measuring size and again at the size that fits, cairo draws it as an 8-bit mask, and
 * the mask becomes levels, flat or rounded at the edges. The layout is the state these steps
 * share: SetSize changes it, so the ink has to be measured again before the origin is worked out.
 * The output is reset at the start, so a failed call leaves no picture, though the family may
 * already be filled in.
 */
#include "scenes/text_depth.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "scenes/distance_transform.h"

namespace px::scenes {

namespace {

// The size the text is first laid out at, to measure it.
constexpr double MeasureSize = 200;

// Drops one reference instead of destroying the object, so a font map or context that another
// Pango object still refers to lives on.
struct GObjectDeleter {
  void operator()(gpointer p) const { g_object_unref(p); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter>;
struct DescriptionDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct OptionsDeleter {
  void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};

// Comparing bytes is enough for UTF-8, since the bytes of a multi-byte character are all 0x80 or
// above. Other blanks, such as a no-break space, pass here and are left to the ink measurement in
// RenderText.
bool HasInk(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; });
}

// The ink rectangle of the layout in pixels (fractions kept).
struct Ink {
  double X = 0, Y = 0, W = 0, H = 0;
};
// Positions are relative to the layout's top-left corner, and the ink need not start there, so X
// and Y may be non-zero or negative.
Ink InkOf(PangoLayout* layout) {
  PangoRectangle ink{}, logical{};
  pango_layout_get_extents(layout, &ink, &logical);
  return {double(ink.x) / PANGO_SCALE, double(ink.y) / PANGO_SCALE, double(ink.width) / PANGO_SCALE,
          double(ink.height) / PANGO_SCALE};
}

// The layout keeps its own copy of the description, so a new size reaches it only through the
// second call.
void SetSize(PangoLayout* layout, PangoFontDescription* description, double pixels) {
  pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
}

}  // namespace

bool RenderText(const TextSettings& settings, TextDepth& out, std::string& error) {
  out = TextDepth{};
  // With a length given, a NUL byte inside the text fails this check too.
  if (!g_utf8_validate(settings.Text.data(), static_cast<gssize>(settings.Text.size()), nullptr)) {
    error = "the text is not valid UTF-8";
    return false;
  }
  if (!HasInk(settings.Text)) {
    error = "there is no text to draw (the text is empty or only blanks)";
    return false;
  }
  const int roomW = settings.Width - 2 * settings.Margin, roomH = settings.Height - 2 * settings.Margin;
  if (settings.Width < 1 || settings.Height < 1 || settings.Margin < 0 || roomW < 1 || roomH < 1) {
    error = "the text needs a picture with room inside its margin";
    return false;
  }
  // Written as a negated range so that NaN is refused as well.
  if (!(settings.Depth >= 0 && settings.Depth <= 1)) {
    error = "the letters' depth must be from 0 to 1";
    return false;
  }
  if (!(settings.BevelDots >= 0) || !std::isfinite(settings.BevelDots)) {
    error = "the bevel must be 0 or more dots";
    return false;
  }

  // A font map of its own for this call: nothing is shared between calls.
  GPtr<PangoFontMap> fontMap(pango_cairo_font_map_new());
  GPtr<PangoContext> context(pango_font_map_create_context(fontMap.get()));
  // No hinting, so that the letters' shapes and metrics scale with the size.
  std::unique_ptr<cairo_font_options_t, OptionsDeleter> options(cairo_font_options_create());
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context.get(), options.get());

  const std::string font = settings.Font.empty() ? DefaultFont : settings.Font;
  std::unique_ptr<PangoFontDescription, DescriptionDeleter> description(
      pango_font_description_from_string(font.c_str()));
  // A description can parse and still hold no family, for instance when it gives only a style and
  // a size.
  if (!description || !pango_font_description_get_family(description.get())) {
    error = "\"" + font + "\" does not name a font";
    return false;
  }
  pango_font_description_set_absolute_size(description.get(), MeasureSize * PANGO_SCALE);
  {
    // Loaded only to learn which family was chosen, as a missing font is normally replaced by
    // another one.
    GPtr<PangoFont> loaded(pango_font_map_load_font(fontMap.get(), context.get(), description.get()));
    if (!loaded) {
      error = "no font can be found for \"" + font + "\"";
      return false;
    }
    std::unique_ptr<PangoFontDescription, DescriptionDeleter> used(pango_font_describe(loaded.get()));
    const char* family = pango_font_description_get_family(used.get());
    out.FamilyUsed = family ? family : "";
  }

  GPtr<PangoLayout> layout(pango_layout_new(context.get()));
  pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
  pango_layout_set_text(layout.get(), settings.Text.data(), static_cast<int>(settings.Text.size()));
  SetSize(layout.get(), description.get(), MeasureSize);
  Ink ink = InkOf(layout.get());
  // Also keeps the divisions by the ink's width and height below from dividing by zero.
  if (!(ink.W > 0 && ink.H > 0)) {
    error = "the text draws nothing in the font \"" + out.FamilyUsed + "\"";
    return false;
  }
  // Laid out again at the fitted size; if the letters came out a little
  // larger than in proportion, shrink once more.
  double pixels = MeasureSize * std::min(roomW / ink.W, roomH / ink.H);
  // The smaller ratio is used so that both sides fit: ink of 400 x 100 in a room of 800 x 150
  // gives min(2, 1.5), so 300 pixels.
  SetSize(layout.get(), description.get(), pixels);
  ink = InkOf(layout.get());
  const double over = std::max(ink.W / roomW, ink.H / roomH);
  if (over > 1) {
    pixels /= over;
    SetSize(layout.get(), description.get(), pixels);
    ink = InkOf(layout.get());
  }
  out.FontPixels = pixels;
  // The origin is the layout's corner, not the ink's, so the ink's offset is taken off. With a
  // width of 800 and ink from 10 to 610, the origin is 400 - 310 = 90 and the ink runs from 100 to
  // 700.
  out.OriginX = settings.Width / 2.0 - (ink.X + ink.W / 2);
  out.OriginY = settings.Height / 2.0 - (ink.Y + ink.H / 2);

  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_A8, settings.Width, settings.Height));
  // Cairo reports a failed creation through the surface's status, not with a null pointer.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = "not enough memory for a text picture of " + std::to_string(settings.Width) + " x " +
            std::to_string(settings.Height);
    return false;
  }
  {
    std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
    cairo_move_to(cr.get(), out.OriginX, out.OriginY);
    pango_cairo_show_layout(cr.get(), layout.get());
  }
  // Finishes pending drawing, which must be in memory before the bytes are read directly.
  cairo_surface_flush(surface.get());

  // The glyph mask: a dot is part of a letter when the letter covers at
  // least half of it.
  const int stride = cairo_image_surface_get_stride(surface.get());
  // Rows are stride bytes apart, which may be more than the width, while the mask built below is
  // packed without padding.
  const unsigned char* alpha = cairo_image_surface_get_data(surface.get());
  const std::size_t w = settings.Width;
  std::vector<uint8_t> inside(w * settings.Height);
  for (int y = 0; y < settings.Height; ++y)
    for (int x = 0; x < settings.Width; ++x) inside[y * w + x] = alpha[std::size_t(y) * stride + x] >= 128;

  out.Depth = DepthImage(settings.Width, settings.Height);
  if (settings.BevelDots <= 0) {
    const uint16_t face = LevelOf(settings.Depth);
    for (std::size_t i = 0; i < inside.size(); ++i)
      if (inside[i]) out.Depth.Z[i] = face;
    return true;
  }
  // A rounded edge: a quarter circle rising from the outline to the face
  // over the bevel, by the distance to the nearest dot outside the letters.
  const std::vector<float> distance2 = SquaredDistanceToOutside(inside, settings.Width, settings.Height);
  for (std::size_t i = 0; i < inside.size(); ++i) {
    if (!inside[i]) continue;
    // With a bevel of 4 dots, a squared distance of 4 gives t = 0.5 and a height of sqrt(0.75),
    // about 0.87 of the depth. The cap at 1 keeps the face flat further in, where the curve would
    // otherwise fall again.
    const double t = std::min(1.0, std::sqrt(double(distance2[i])) / settings.BevelDots);
    out.Depth.Z[i] = LevelOf(settings.Depth * std::sqrt(1 - (1 - t) * (1 - t)));
  }
  return true;
}

}  // namespace px::scenes
