// Binary PGM and PPM, 8 bits a sample: a text header, then the rows as they
// are (bilevel pixels as 0 and 255).
#include <string>

#include "stereo/raster_encoder.h"

namespace px::stereo {
namespace {

class PnmEncoder : public RasterEncoder {
 public:
  explicit PnmEncoder(const RasterInfo& info) : Info_(info) {}

  std::vector<uint8_t> Header() override {
    // Neither format has a palette, so indexed pictures go out as full colour under P6, like Rgb8.
    const bool rgb = Info_.Format == PixelFormat::Rgb8 || Info_.Format == PixelFormat::Indexed;
    const std::string h = std::string(rgb ? "P6" : "P5") + "\n" +
                          std::to_string(Info_.Width) + " " + std::to_string(Info_.Height) + "\n255\n";
    return {h.begin(), h.end()};
  }

  // Reads only Info_ and its arguments and ignores the last-band flag, so a band's bytes do not
  // depend on any other band.
  void EncodeBand(const uint8_t* pixels, int rows, bool, EncodedBand& band) const override {
    // Counts input bytes: an indexed band 4 pixels wide and 2 rows high has n = 8 and grows to 24
    // bytes.
    const std::size_t n =
        static_cast<std::size_t>(Info_.Width) * BytesPerPixel(Info_.Format) * static_cast<std::size_t>(rows);
    if (Info_.Format == PixelFormat::Indexed) {
      band.Bytes.resize(3 * n);
      uint8_t* out = band.Bytes.data();
      for (std::size_t i = 0; i < n; ++i) {
        // Each pixel value must be below the palette's size.
        const uint32_t c = Info_.Palette[pixels[i]];
        *out++ = static_cast<uint8_t>(c >> 16);
        *out++ = static_cast<uint8_t>(c >> 8);
        *out++ = static_cast<uint8_t>(c);
      }
      return;
    }
    band.Bytes.assign(pixels, pixels + n);
    // Bilevel pixels arrive one to a byte, not packed eight to a byte; any nonzero value becomes
    // 255.
    if (Info_.Format == PixelFormat::Bilevel)
      for (uint8_t& b : band.Bytes) b = static_cast<uint8_t>(b ? 255 : 0);
  }

  // The format carries no running checksum or total, so there is nothing to gather.
  void Account(EncodedBand&) override {}

  std::vector<uint8_t> Trailer() override { return {}; }

 private:
  RasterInfo Info_;
};

}  // namespace

std::unique_ptr<RasterEncoder> MakePnmEncoder(const RasterInfo& info) { return std::make_unique<PnmEncoder>(info); }

}  // namespace px::stereo
