#include "image_input/jpeg_input.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <libexif/exif-data.h>

#include <csetjmp>
#include <cstring>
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
  // The EXIF block (APP1) is kept for the orientation it may record.
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  started = true;
  int orientation = 1;
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1) orientation = ExifOrientation(m->data, m->data_length);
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
  TurnUpright(pixels, orientation);
  return true;
}

}  // namespace

int ExifOrientation(const uint8_t* data, std::size_t size) {
  static const uint8_t exifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (size < sizeof exifHeader || std::memcmp(data, exifHeader, sizeof exifHeader) != 0) return 1;
  ExifData* exif = exif_data_new_from_data(data, static_cast<unsigned int>(size));
  if (!exif) return 1;
  int orientation = 1;
  if (ExifEntry* e = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION);
      e && e->format == EXIF_FORMAT_SHORT && e->components >= 1 && e->data && e->size >= 2)
    orientation = exif_get_short(e->data, exif_data_get_byte_order(exif));
  exif_data_unref(exif);
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

void TurnUpright(JpegPixels& p, int orientation) {
  if (orientation <= 1 || orientation > 8) return;
  const int w = p.Width, h = p.Height, n = p.Channels;
  const bool across = orientation >= 5;  // turned a quarter: width and height swap
  const int ow = across ? h : w, oh = across ? w : h;
  std::vector<uint8_t> out(p.Samples.size());
  for (int y = 0; y < oh; ++y)
    for (int x = 0; x < ow; ++x) {
      int sx = x, sy = y;  // the stored pixel shown at (x, y)
      switch (orientation) {
        case 2: sx = w - 1 - x; break;                  // mirrored
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;  // half a turn
        case 4: sy = h - 1 - y; break;                  // upside down
        case 5: sx = y, sy = x; break;                  // mirrored across the diagonal
        case 6: sx = y, sy = h - 1 - x; break;          // stands after a quarter turn clockwise
        case 7: sx = w - 1 - y, sy = h - 1 - x; break;  // mirrored across the other diagonal
        default: sx = w - 1 - y, sy = x; break;         // 8: after a quarter turn anticlockwise
      }
      const std::size_t from = (static_cast<std::size_t>(sy) * w + sx) * n;
      const std::size_t to = (static_cast<std::size_t>(y) * ow + x) * n;
      for (int k = 0; k < n; ++k) out[to + k] = p.Samples[from + k];
    }
  p.Width = ow;
  p.Height = oh;
  p.Samples = std::move(out);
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
  image.Max = 255;
  image.Level.assign(pixels.Samples.begin(), pixels.Samples.end());
  return true;
}

}  // namespace px::image
