#include "stereo/pages/pdf_page.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "stereo/pages/caption_text.h"

namespace px::stereo::pages {
namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  try {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

// The picture as a cairo image, one 32-bit word a pixel. Cairo looks at the
// pixels when it embeds them and keeps an image that holds only black and
// white as 1 bit a pixel, and one that holds only greys as 8.
Surface PictureSurface(const Raster& picture) {
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.Width, picture.Height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < picture.Height; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(stride) * y);
    const uint8_t* in = picture.Row(y);
    const int w = picture.Width;
    switch (picture.Format) {
      case PixelFormat::Bilevel:
        // Without branches: random dots would defeat the predictor.
        for (int x = 0; x < w; ++x) out[x] = (0u - (in[x >> 3] >> (7 - (x & 7)) & 1u)) & 0xFFFFFFu;
        break;
      case PixelFormat::Grey8:
        for (int x = 0; x < w; ++x) out[x] = in[x] * 0x010101u;
        break;
      case PixelFormat::Rgb8:
        for (int x = 0; x < w; ++x, in += 3) out[x] = static_cast<uint32_t>(in[0] << 16 | in[1] << 8 | in[2]);
        break;
    }
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

void DrawGuides(cairo_t* cr, const PagePlan& plan) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (double x : {plan.GuideLeftXPt, plan.GuideRightXPt}) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, plan.GuideCentreYPt, plan.GuideRadiusPt, 0, 2 * 3.14159265358979323846);
  }
  cairo_fill(cr);
}

void DrawCaption(cairo_t* cr, const PagePlan& plan, const std::string& title) {
  const std::string text = CleanCaption(title);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, plan.CaptionSizePt);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  if (e.x_advance > plan.CaptionMaxWidthPt && e.x_advance > 0) {
    cairo_set_font_size(cr, plan.CaptionSizePt * plan.CaptionMaxWidthPt / e.x_advance);
    cairo_text_extents(cr, text.c_str(), &e);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, plan.CaptionCentreXPt - e.x_advance / 2, plan.CaptionBaselinePt);
  cairo_show_text(cr, text.c_str());
}

std::string Problem(const char* what, cairo_status_t status) {
  return std::string(what) + ": " + cairo_status_to_string(status);
}

}  // namespace

bool WritePdfPage(const Raster& picture, const PageLayout& layout, std::vector<uint8_t>& out, std::string& error) {
  if (!CheckRaster(picture, error)) return false;
  PagePlan plan;
  if (!PlanPage(picture.Width, picture.Height, picture.Dpi, layout, plan, error)) return false;

  // Cairo's images are at most 32767 pixels a side.
  constexpr int MaxSide = 32767;
  if (picture.Width > MaxSide || picture.Height > MaxSide) {
    error = "a PDF page takes a picture of at most " + std::to_string(MaxSide) + " dots a side";
    return false;
  }
  Surface image = PictureSurface(picture);
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
    error = Problem("cannot hold the picture", cairo_surface_status(image.get()));
    return false;
  }
  std::vector<uint8_t> bytes;
  Surface pdf(cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, plan.PageWidthPt, plan.PageHeightPt));
  // No creation date: the same picture gives the same file.
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATE_DATE, "");
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATOR, "rlekit (Parallaxor)");
  if (!layout.Title.empty())
    cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_TITLE, CleanCaption(layout.Title).c_str());
  {
    Context cr(cairo_create(pdf.get()));
    cairo_save(cr.get());
    cairo_translate(cr.get(), plan.PictureLeftPt, plan.PictureTopPt);
    cairo_scale(cr.get(), PointsPerInch / picture.Dpi, PointsPerInch / picture.Dpi);
    cairo_set_source_surface(cr.get(), image.get(), 0, 0);
    // Dots stay square dots: no smoothing when the page is shown or printed.
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
    cairo_paint(cr.get());
    cairo_restore(cr.get());
    if (plan.HasGuides) DrawGuides(cr.get(), plan);
    if (plan.HasCaption) DrawCaption(cr.get(), plan, layout.Title);
    cairo_show_page(cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      error = Problem("cannot draw the PDF page", cairo_status(cr.get()));
      return false;
    }
  }
  cairo_surface_finish(pdf.get());
  if (cairo_surface_status(pdf.get()) != CAIRO_STATUS_SUCCESS) {
    error = Problem("cannot write the PDF page", cairo_surface_status(pdf.get()));
    return false;
  }
  out = std::move(bytes);
  return true;
}

}  // namespace px::stereo::pages
