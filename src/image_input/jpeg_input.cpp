#include "image_input/jpeg_input.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <functional>
#include <memory>

namespace px::image {
namespace {

// More scans than any real progressive file has; a crafted one with
// thousands of tiny scans would take minutes to decode.
constexpr int MaxScans = 500;

// libjpeg leaves through longjmp on an error, so everything that must
// survive it lives here, on the heap, not in locals changed after setjmp.
struct Decoder {
  jpeg_decompress_struct Info {};
  jpeg_error_mgr Errors {};
  jpeg_progress_mgr Progress {};
  std::jmp_buf Back {};
  std::string Message;
  std::vector<uint8_t> Samples;
  bool Created = false;
  ~Decoder() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
};

Decoder& Of(j_common_ptr info) { return *static_cast<Decoder*>(info->client_data); }

[[noreturn]] void Stop(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  Of(info).Message = text;
  std::longjmp(Of(info).Back, 1);
}

// A warning (data cut off or corrupt, which the library would fill in with
// grey) stops the decoding as an error does.
void Message(j_common_ptr info, int level) {
  if (level < 0) Stop(info);
}

void CountScans(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > MaxScans) {
    Of(info).Message = "more than " + std::to_string(MaxScans) + " scans";
    std::longjmp(Of(info).Back, 1);
  }
}

bool Decode(const std::function<void(j_decompress_ptr)>& source, const std::string& path, int channels,
            long maxSide, long maxPixels, JpegPixels& pixels, std::string& error) {
  const auto d = std::make_unique<Decoder>();
  jpeg_decompress_struct& info = d->Info;
  info.err = jpeg_std_error(&d->Errors);
  d->Errors.error_exit = Stop;
  d->Errors.emit_message = Message;
  info.client_data = d.get();
  volatile bool started = false;  // past the header: a failure is damage, not a foreign file
  if (setjmp(d->Back)) {
    error = "'" + path + "' " + (started ? "is a damaged JPEG image" : "is not a readable JPEG image") + ": " +
            d->Message;
    return false;
  }
  jpeg_create_decompress(&info);
  d->Created = true;
  d->Progress.progress_monitor = CountScans;
  info.progress = &d->Progress;
  source(&info);
  jpeg_read_header(&info, TRUE);
  started = true;
  const long width = static_cast<long>(info.image_width), height = static_cast<long>(info.image_height);
  if (width < 1 || height < 1) {
    error = "'" + path + "' is not a readable JPEG image: it declares no pixels";
    return false;
  }
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    error = "'" + path + "' is a CMYK JPEG; save it as RGB or grey";
    return false;
  }
  if (width > maxSide || height > maxSide || width * height > maxPixels) {
    error = "'" + path + "' is too large: " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, more than " + std::to_string(maxPixels) + " or a side above " + std::to_string(maxSide);
    return false;
  }
  info.out_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&info);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(info.output_components);
  d->Samples.resize(rowBytes * static_cast<std::size_t>(height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = d->Samples.data() + rowBytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  pixels.Width = static_cast<int>(width);
  pixels.Height = static_cast<int>(height);
  pixels.Channels = info.output_components;
  pixels.Samples = std::move(d->Samples);
  return true;
}

}  // namespace

bool LooksLikeJpeg(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool DecodeJpeg(files::InputFile& file, int channels, long maxSide, long maxPixels, JpegPixels& pixels,
                std::string& error) {
  std::FILE* stream = file.Stream();
  if (!stream) {
    error = file.Error();
    return false;
  }
  if (!Decode([&](j_decompress_ptr info) { jpeg_stdio_src(info, stream); }, file.Path(), channels, maxSide,
              maxPixels, pixels, error))
    return false;
  return true;
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, const std::string& path, int channels, long maxSide,
                long maxPixels, JpegPixels& pixels, std::string& error) {
  return Decode([&](j_decompress_ptr info) { jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size())); },
                path, channels, maxSide, maxPixels, pixels, error);
}

bool ReadJpegGrey(files::InputFile& file, long maxSide, long maxPixels, GreyImage& image, std::string& error) {
  JpegPixels pixels;
  if (!DecodeJpeg(file, 1, maxSide, maxPixels, pixels, error)) return false;
  image.Width = pixels.Width;
  image.Height = pixels.Height;
  image.Level.resize(pixels.Samples.size());
  for (std::size_t i = 0; i < pixels.Samples.size(); ++i) image.Level[i] = pixels.Samples[i] / 255.0f;
  return true;
}

}  // namespace px::image
