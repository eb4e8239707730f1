// The graphics screen as a sixel image, encoded by libsixel: the framebuffer's
// palette indices go in as they are (8-bit palette pixels over the 16 VGA
// colours), so nothing is quantised, dithered or scaled.
#include <sixel.h>

#include <string>

#include "platform/frontend/terminal/picture_output.h"
#include "platform/vga_palette.h"

namespace px {

namespace {

int AppendBytes(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<size_t>(size));
  return size;
}

class SixelEncoder final : public PictureEncoder {
 public:
  // False when libsixel could not set up (out of memory).
  bool Open() {
    if (SIXEL_FAILED(sixel_output_new(&Output_, AppendBytes, &Buffer_, nullptr))) return false;
    sixel_output_set_8bit_availability(Output_, 0);  // 7-bit ESC P ... ESC \ only
    sixel_output_set_palette_type(Output_, SIXEL_PALETTETYPE_RGB);
    sixel_output_set_encode_policy(Output_, SIXEL_ENCODEPOLICY_SIZE);
    sixel_output_set_penetrate_multiplexer(Output_, 0);

    if (SIXEL_FAILED(sixel_dither_new(&Dither_, 16, nullptr))) return false;
    unsigned char palette[16 * 3];
    for (size_t i = 0; i < VgaPalette.size(); ++i) {
      palette[i * 3 + 0] = VgaPalette[i].R;
      palette[i * 3 + 1] = VgaPalette[i].G;
      palette[i * 3 + 2] = VgaPalette[i].B;
    }
    sixel_dither_set_palette(Dither_, palette);
    sixel_dither_set_pixelformat(Dither_, SIXEL_PIXELFORMAT_PAL8);
    sixel_dither_set_diffusion_type(Dither_, SIXEL_DIFFUSE_NONE);
    return true;
  }

  SixelEncoder() = default;
  ~SixelEncoder() override {
    if (Dither_) sixel_dither_unref(Dither_);
    if (Output_) sixel_output_unref(Output_);
  }

  SixelEncoder(const SixelEncoder&) = delete;
  SixelEncoder& operator=(const SixelEncoder&) = delete;

  std::string Show(const Graphics::Framebuffer& pixels) override {
    Buffer_.clear();
    Buffer_.reserve(256 * 1024);
    Buffer_ += "\x1b" "7" "\x1b[H";  // save the cursor, go to the top left
    // libsixel takes a non-const pointer but only reads the pixels.
    Indices_ = pixels;
    if (SIXEL_FAILED(sixel_encode(Indices_.data(), Graphics::Width, Graphics::Height, 8, Dither_,
                                  Output_))) {
      // Half a sixel sequence would leave the terminal swallowing text:
      // show nothing instead.
      Buffer_.clear();
      return {};
    }
    Buffer_ += "\x1b" "8";  // the cursor back where it was
    std::string out;
    out.swap(Buffer_);
    return out;
  }

  std::string Remove() override {
    // A sixel image lives in the cells under it; clearing them removes it.
    return "\x1b" "7" "\x1b[H\x1b[2J" "\x1b" "8";
  }

 private:
  sixel_output_t* Output_ = nullptr;
  sixel_dither_t* Dither_ = nullptr;
  std::string Buffer_;
  Graphics::Framebuffer Indices_{};
};

}  // namespace

std::unique_ptr<PictureEncoder> MakeSixelEncoder() {
  auto encoder = std::make_unique<SixelEncoder>();
  if (!encoder->Open()) return nullptr;
  return encoder;
}

}  // namespace px
