// The graphics screen in kitty's graphics protocol: the framebuffer as a
// 4-bit palette PNG over the VGA colours (f=100), base64 in chunks of at most
// 4096 bytes, stored and placed under one fixed image id and placement id, so
// that sending it again replaces the picture in place. No cell size is given,
// so the terminal shows it pixel for pixel.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/terminal/picture_output.h"
#include "platform/screen_png.h"

namespace px {

namespace {

constexpr unsigned KittyPlacementId = 1;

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
    // Sent on every change of the screen: the fastest compression.
    std::vector<uint8_t> png;
    png.reserve(192 * 1024);
    if (!EncodeScreenPng(pixels, PngEffort::Fast, png)) return {};
    std::string payload = Base64(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));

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
