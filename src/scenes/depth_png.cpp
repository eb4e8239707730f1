/*
 * Turns a depth picture into a 16-bit grey PNG with libpng and hands the bytes out through a
 * ByteWriter as they are produced. The stream and in-memory forms only supply a writer and go
 * through the same WriteDepthPng, which checks the picture, then calls Encode. Errors cross
 * libpng's C code by longjmp, so a PngTarget owned by the caller carries the reason back out of
 * Encode.
 */
#include "scenes/depth_png.h"

#include <png.h>

#include <csetjmp>

namespace px::scenes {

namespace {

// What libpng's callbacks reach, through its I/O pointer.
struct PngTarget {
  const ByteWriter* Write = nullptr;
  bool WriterRefused = false;
  std::string LibraryError;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
  if (!(*target->Write)(data, size)) {
    target->WriterRefused = true;
    // Does not return: png_error calls OnError, which jumps back into Encode. The flag set just
    // before tells a refused write from an encoding error.
    png_error(png, "the output refused the bytes");
  }
}

// Passed although it does nothing, because without a flush callback libpng uses its own, which
// takes the I/O pointer for a FILE.
void Flush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  auto* target = static_cast<PngTarget*>(png_get_error_ptr(png));
  // The first message is kept, as it is nearest to the cause.
  if (target->LibraryError.empty()) target->LibraryError = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The body of WriteDepthPng; no C++ object with a destructor lives in this
// frame after setjmp, since an error leaves it by longjmp.
bool Encode(const DepthImage& image, PngTarget& target, std::vector<uint8_t>& row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &target, WriteBytes, Flush);
  png_set_IHDR(png, info, image.Width, image.Height, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.Height; ++y) {
    // PNG stores 16-bit samples most significant byte first.
    for (int x = 0; x < image.Width; ++x) {
      // A level of 0x1234 is stored as 0x12, then 0x34.
      const uint16_t z = image.At(x, y);
      row[2 * x] = static_cast<uint8_t>(z >> 8);
      row[2 * x + 1] = static_cast<uint8_t>(z & 0xFF);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteDepthPng(const DepthImage& image, const ByteWriter& write, std::string& error) {
  if (image.Width < 1 || image.Height < 1 ||
      image.Z.size() != static_cast<std::size_t>(image.Width) * image.Height) {
    error = "there is no depth picture to write";
    return false;
  }
  PngTarget target;
  target.Write = &write;
  // Two bytes per dot, allocated here so that the longjmp inside Encode does not skip its
  // destructor.
  std::vector<uint8_t> row(static_cast<std::size_t>(image.Width) * 2);
  if (Encode(image, target, row)) return true;
  if (target.WriterRefused)
    error = "the depth picture could not be written";
  else
    error = "the depth picture could not be encoded: " + (target.LibraryError.empty() ? "out of memory" : target.LibraryError);
  return false;
}

bool WriteDepthPng(const DepthImage& image, std::FILE* file, std::string& error) {
  const ByteWriter write = [file](const uint8_t* data, std::size_t size) {
    return std::fwrite(data, 1, size, file) == size;
  };
  if (!WriteDepthPng(image, write, error)) return false;
  // fwrite may only have filled the stream's buffer, so a full disk can first show up here.
  if (std::fflush(file) != 0) {
    error = "the depth picture could not be written";
    return false;
  }
  return true;
}

std::vector<uint8_t> EncodeDepthPng(const DepthImage& image) {
  std::vector<uint8_t> bytes;
  std::string error;
  const ByteWriter write = [&bytes](const uint8_t* data, std::size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  };
  // Pieces that arrived before a failure are dropped, so a caller never gets half a PNG.
  if (!WriteDepthPng(image, write, error)) bytes.clear();
  return bytes;
}

}  // namespace px::scenes
