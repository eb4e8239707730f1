#include "image_input/jpeg_input.h"

#include <turbojpeg.h>

#include <memory>

namespace px::image {
namespace {

struct HandleFree {
  void operator()(void* h) const { tjDestroy(h); }
};
using Handle = std::unique_ptr<void, HandleFree>;

}  // namespace

bool LooksLikeJpeg(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, const std::string& path, int channels, long maxSide,
                long maxPixels, JpegPixels& pixels, std::string& error) {
  const Handle tj(tjInitDecompress());
  if (!tj) {
    error = "cannot start the JPEG decoder";
    return false;
  }
  auto failed = [&](const std::string& what) {
    error = "'" + path + "' " + what + ": " + tjGetErrorStr2(tj.get());
    return false;
  };
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(tj.get(), bytes.data(), bytes.size(), &width, &height, &subsampling, &colourspace) != 0)
    return failed("is not a readable JPEG image");
  if (width < 1 || height < 1) {
    error = "'" + path + "' is not a readable JPEG image: it declares no pixels";
    return false;
  }
  if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK) {
    error = "'" + path + "' is a CMYK JPEG; save it as RGB or grey";
    return false;
  }
  if (width > maxSide || height > maxSide ||
      static_cast<long>(width) * height > maxPixels) {
    error = "'" + path + "' is too large: " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, more than " + std::to_string(maxPixels) + " or a side above " + std::to_string(maxSide);
    return false;
  }
  const int format = channels == 1 ? TJPF_GRAY : TJPF_RGB;
  std::vector<uint8_t> samples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                               static_cast<std::size_t>(tjPixelSize[format]));
  // Warnings (a file cut short, a damaged stream) stop the decoder, and a
  // progressive file may not hold an absurd number of scans.
  const int flags = TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  if (tjDecompress2(tj.get(), bytes.data(), bytes.size(), samples.data(), width, 0, height, format, flags) != 0)
    return failed("is a damaged JPEG image");
  pixels.Width = width;
  pixels.Height = height;
  pixels.Channels = tjPixelSize[format];
  pixels.Samples = std::move(samples);
  return true;
}

bool ReadJpegGrey(const std::vector<uint8_t>& bytes, const std::string& path, long maxSide, long maxPixels,
                  GreyImage& image, std::string& error) {
  JpegPixels pixels;
  if (!DecodeJpeg(bytes, path, 1, maxSide, maxPixels, pixels, error)) return false;
  image.Width = pixels.Width;
  image.Height = pixels.Height;
  image.Level.resize(pixels.Samples.size());
  for (std::size_t i = 0; i < pixels.Samples.size(); ++i) image.Level[i] = pixels.Samples[i] / 255.0f;
  return true;
}

}  // namespace px::image
