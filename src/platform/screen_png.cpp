/*
 * Packs the framebuffer's one-byte pixels two to a byte and has libpng write them as a 4-bit
 * palette image into the caller's vector. The calls follow libpng's order: error target, output
 * function, header and palette, rows from top to bottom, then the end. A libpng error at any step
 * leaves the vector empty.
 */
#include "platform/screen_png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

#include "platform/vga_palette.h"

namespace px {
namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  // The pointer registered with png_set_write_fn comes back here, so each block libpng emits goes
  // onto the end of the caller's vector.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// A vector needs no flushing, but with a null callback libpng would use its own stdio flush and
// treat the vector as a FILE.
void FlushNothing(png_structp) {}

}  // namespace

bool EncodeScreenPng(const Graphics::Framebuffer& pixels, PngEffort effort, std::vector<uint8_t>& out) {
  out.clear();
  // out belongs to the caller, so nothing with a destructor lives across the
  // setjmp that libpng reports its errors through.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Two pixels a byte, the left one in the high nibble.
  static_assert(Graphics::Width % 2 == 0);
  png_byte row[Graphics::Width / 2];
  png_color palette[VgaPalette.size()];
  // An error in a libpng call below jumps back here, so bytes already appended are dropped.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return false;
  }
  png_set_write_fn(png, &out, AppendBytes, FlushNothing);
  png_set_IHDR(png, info, Graphics::Width, Graphics::Height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  for (size_t i = 0; i < VgaPalette.size(); ++i) {
    palette[i].red = VgaPalette[i].R;
    palette[i].green = VgaPalette[i].G;
    palette[i].blue = VgaPalette[i].B;
  }
  png_set_PLTE(png, info, palette, static_cast<int>(VgaPalette.size()));
  // Palette pictures compress best unfiltered.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, effort == PngEffort::Fast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION);
  png_write_info(png, info);
  for (int y = 0; y < Graphics::Height; ++y) {
    const uint8_t* line = pixels.data() + static_cast<size_t>(y) * Graphics::Width;
    // The masks keep each colour within its nibble: colours 1 and 14 pack to 0x1E.
    for (int x = 0; x < Graphics::Width; x += 2)
      row[x / 2] = static_cast<png_byte>(((line[x] & 15) << 4) | (line[x + 1] & 15));
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace px
