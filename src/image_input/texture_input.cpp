/*
 * Turns a picture file into a texture of packed 0xRRGGBB pixels, top row first. The first eight
 * bytes pick the decoder: JPEG and PGM/PPM go to the readers shared with depth maps, PNG goes
 * through libpng's simplified API here. The JPEG and PNG branches fill the texture only once
 * decoding has succeeded, so a failure there leaves it as it was.
 */
#include "image_input/texture_input.h"

#include <png.h>

#include <cstring>

#include "files/input_file.h"
#include "image_input/grey_image.h"
#include "image_input/jpeg_input.h"
#include "image_input/pnm_input.h"

namespace px::image {
namespace {

constexpr png_uint_32 MaxSide = 16384;
// Usually the tighter limit: 4096 x 4096 or 16384 x 1024 just fits.
constexpr png_uint_32 MaxPixels = 1u << 24;

}  // namespace

bool ReadTexture(const std::string& path, stereo::ColourTexture& texture, std::string& error) {
  // Decoded as a stream from the file: memory follows the picture's
  // declared size, not the file's.
  files::InputFile file;
  if (!file.Open(path, error)) return false;
  // Peeking leaves these bytes unread, since the chosen decoder reads the file from its signature
  // on.
  const std::vector<uint8_t>& bytes = file.Peek(8);
  if (LooksLikeJpeg(bytes)) {
    JpegPixels jpeg;
    if (!DecodeJpeg(file, 3, MaxSide, MaxPixels, jpeg, error)) return false;
    texture.Width = jpeg.Width;
    texture.Height = jpeg.Height;
    texture.Rgb.resize(static_cast<std::size_t>(jpeg.Width) * jpeg.Height);
    for (std::size_t i = 0; i < texture.Rgb.size(); ++i)
      texture.Rgb[i] = static_cast<uint32_t>(jpeg.Samples[3 * i]) << 16 |
                       static_cast<uint32_t>(jpeg.Samples[3 * i + 1]) << 8 | jpeg.Samples[3 * i + 2];
    return true;
  }
  // The zero test is needed because strchr also matches the string's terminating null.
  if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] != 0 && std::strchr("2356", bytes[1]))
    return ReadPnmRgb(file, static_cast<char>(bytes[1]), MaxSide, MaxPixels, texture.Width, texture.Height,
                      texture.Rgb, error);
  static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), pngSig, 8) != 0) {
    error = "texture '" + path + "' is neither a PNG, a PGM/PPM nor a JPEG image";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // Frees libpng's read state on every failure once reading has begun; why already holds its own
  // copy of image.message.
  const auto fail = [&](const std::string& why) {
    png_image_free(&image);
    error = "texture '" + path + "' " + why;
    return false;
  };
  std::FILE* stream = file.Stream();
  if (!stream) {
    error = file.Error();
    return false;
  }
  if (!png_image_begin_read_from_stdio(&image, stream))
    return fail(std::string("is not a readable PNG image: ") + image.message);
  if (image.width < 1 || image.height < 1 || image.width > MaxSide || image.height > MaxSide ||
      static_cast<unsigned long long>(image.width) * image.height > MaxPixels)
    return fail("is too large: " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                ", at most " + std::to_string(MaxPixels) + " pixels and " + std::to_string(MaxSide) + " a side");
  // Set after the header is read, which fills in the file's own format; PNG_IMAGE_SIZE then gives
  // three bytes a pixel, 12 for 2 x 2.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  const png_color white = {255, 255, 255};
  // Having no alpha in the output format makes libpng blend transparent pixels onto white; stride
  // 0 means tightly packed rows, as the loop below expects.
  if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr))
    return fail(std::string("is not a readable PNG image: ") + image.message);
  texture.Width = static_cast<int>(image.width);
  texture.Height = static_cast<int>(image.height);
  texture.Rgb.resize(static_cast<std::size_t>(texture.Width) * texture.Height);
  // Samples 255, 128, 0 become 0xFF8000.
  for (std::size_t i = 0; i < texture.Rgb.size(); ++i)
    texture.Rgb[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 | static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  png_image_free(&image);
  return true;
}

}  // namespace px::image
