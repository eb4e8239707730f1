// The graphics screen in kitty's graphics protocol: the framebuffer as a
// 4-bit palette PNG over the VGA colours (f=100), base64 in chunks of at most
// 4096 bytes, stored and placed under one fixed image id and placement id, so
// that sending it again replaces the picture in place. No cell size is given,
// so the terminal shows it pixel for pixel.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/frontend/terminal/picture_output.h"
#include "platform/vga_palette.h"

namespace px {

namespace {

constexpr unsigned KittyPlacementId = 1;

void AppendPng(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

void FlushNothing(png_structp) {}

// Writes the framebuffer as a PNG file into out; false when libpng fails.
// (out belongs to the caller, so nothing with a destructor lives across the
// setjmp that libpng reports its errors through.)
bool WritePng(const Graphics::Framebuffer& pixels, std::string* out) {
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
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendPng, FlushNothing);
  png_set_IHDR(png, info, Graphics::Width, Graphics::Height, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (size_t i = 0; i < VgaPalette.size(); ++i) {
    palette[i].red = VgaPalette[i].R;
    palette[i].green = VgaPalette[i].G;
    palette[i].blue = VgaPalette[i].B;
  }
  png_set_PLTE(png, info, palette, 16);
  // Palette pictures compress best unfiltered; the fastest level keeps a
  // full screen within a few milliseconds.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < Graphics::Height; ++y) {
    const uint8_t* line = pixels.data() + static_cast<size_t>(y) * Graphics::Width;
    for (int x = 0; x < Graphics::Width; x += 2) {
      row[x / 2] = static_cast<png_byte>(((line[x] & 15) << 4) | (line[x + 1] & 15));
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string Base64(std::string_view data) {
  static constexpr char Digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    uint32_t v = (uint32_t(uint8_t(data[i])) << 16) | (uint32_t(uint8_t(data[i + 1])) << 8) |
                 uint8_t(data[i + 2]);
    out += Digits[(v >> 18) & 63];
    out += Digits[(v >> 12) & 63];
    out += Digits[(v >> 6) & 63];
    out += Digits[v & 63];
  }
  if (size_t rest = data.size() - i) {
    uint32_t v = uint32_t(uint8_t(data[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(data[i + 1])) << 8;
    out += Digits[(v >> 18) & 63];
    out += Digits[(v >> 12) & 63];
    out += rest == 2 ? Digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

class KittyEncoder final : public PictureEncoder {
 public:
  std::string Show(const Graphics::Framebuffer& pixels) override {
    std::string png;
    png.reserve(192 * 1024);
    if (!WritePng(pixels, &png)) return {};
    std::string payload = Base64(png);

    std::string out;
    out.reserve(payload.size() + payload.size() / KittyChunkBytes * 16 + 128);
    out += "\x1b" "7" "\x1b[H";  // save the cursor, go to the top left
    // Transmit and place (a=T) as PNG, under the fixed ids; no answers
    // (q=2), and the cursor stays where it is (C=1). Only the first chunk
    // carries the keys, later ones only m.
    const std::string keys = "a=T,f=100,i=" + std::to_string(KittyImageId) +
                             ",p=" + std::to_string(KittyPlacementId) + ",q=2,C=1,";
    for (size_t at = 0; at < payload.size(); at += KittyChunkBytes) {
      std::string_view chunk = std::string_view(payload).substr(at, KittyChunkBytes);
      bool last = at + KittyChunkBytes >= payload.size();
      out += "\x1b_G";
      if (at == 0) out += keys;
      out += last ? "m=0;" : "m=1;";
      out += chunk;
      out += "\x1b\\";
    }
    out += "\x1b" "8";  // the cursor back where it was
    return out;
  }

  std::string Remove() override {
    // Deletes the image with its data (d=I), not only its placement.
    return "\x1b_Ga=d,d=I,i=" + std::to_string(KittyImageId) + ",q=2\x1b\\";
  }
};

}  // namespace

std::unique_ptr<PictureEncoder> MakeKittyEncoder() { return std::make_unique<KittyEncoder>(); }

}  // namespace px
