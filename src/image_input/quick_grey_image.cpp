#include "image_input/quick_grey_image.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "files/input_file.h"
#include "image_input/grey_png.h"
#include "image_input/jpeg_input.h"
#include "image_input/pnm_input.h"

namespace px::image {

namespace {

// The largest image taken in (grey_image.h): its samples are kept at two
// bytes at most, so 16384 x 16384 takes half a gigabyte.
constexpr long MaxSide = MaxImageSide;
constexpr long MaxPixels = MaxImagePixels;

const uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool SizeTaken(long w, long h) { return w <= MaxSide && h <= MaxSide && w * h <= MaxPixels; }

unsigned Be(const std::vector<uint8_t>& b, std::size_t at, int n) {
  unsigned v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

// The width and height an image's header declares, from its first bytes:
// PNG (IHDR), PGM/PPM (the first two numbers) and JPEG (the frame marker).
// False when the bytes do not tell.
bool DeclaredSize(const std::vector<uint8_t>& b, long& w, long& h) {
  if (b.size() >= 24 && std::memcmp(b.data(), PngSignature, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
    w = static_cast<long>(Be(b, 16, 4));
    h = static_cast<long>(Be(b, 20, 4));
    return true;
  }
  if (b.size() >= 3 && b[0] == 'P' && b[1] != 0 && std::strchr("2356", b[1])) {
    long n[2] = {0, 0};
    std::size_t i = 2;
    for (long& v : n) {
      while (i < b.size() && (std::isspace(b[i]) || b[i] == '#')) {
        if (b[i] == '#')
          while (i < b.size() && b[i] != '\n') ++i;
        else
          ++i;
      }
      if (i >= b.size() || !std::isdigit(b[i])) return false;
      int digits = 0;
      for (; i < b.size() && std::isdigit(b[i]); ++i)
        if (++digits <= 9) v = v * 10 + (b[i] - '0');
      if (digits > 9) v = 999999999;  // far too large all the same
    }
    w = n[0];
    h = n[1];
    return true;
  }
  if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    for (std::size_t at = 2; at + 9 <= b.size();) {
      if (b[at] != 0xFF) return false;
      const uint8_t marker = b[at + 1];
      if (marker == 0xFF) {
        ++at;
        continue;
      }
      const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (frame) {
        h = static_cast<long>(Be(b, at + 5, 2));
        w = static_cast<long>(Be(b, at + 7, 2));
        return true;
      }
      at += 2 + Be(b, at + 2, 2);
    }
  }
  return false;
}

}  // namespace

std::string TooLargeMessage(const std::string& path, long w, long h) {
  return "cannot read '" + path + "': too large: " + std::to_string(w) + " x " + std::to_string(h) + ", at most " +
         std::to_string(MaxSide) + " on a side and " + std::to_string(MaxPixels) + " pixels";
}

QuickRead ReadQuickGreyImage(const std::string& path, GreyImage& image, std::string& error, NarrowSamples narrow) {
  // The header first: an image of a size the tool does not take is refused
  // before its data are read.
  files::InputFile file;
  if (!file.Open(path, error)) return QuickRead::Failed;
  // A PNG tells its size in its first 33 bytes; a PGM's comments or a
  // JPEG's leading segments may push the size much further, so those are
  // looked at further ahead.
  constexpr std::size_t PngHeaderBytes = 4096, HeaderBytes = 256 * 1024;
  const std::vector<uint8_t>* peeked = &file.Peek(PngHeaderBytes);
  if (peeked->size() < 8 || std::memcmp(peeked->data(), PngSignature, 8) != 0) peeked = &file.Peek(HeaderBytes);
  const std::vector<uint8_t>& head = *peeked;
  long w = 0, h = 0;
  if (DeclaredSize(head, w, h) && !SizeTaken(w, h)) {
    error = TooLargeMessage(path, w, h);
    return QuickRead::Failed;
  }
  if (head.size() >= 8 && std::memcmp(head.data(), PngSignature, 8) == 0) {
    // Plain grey, the usual depth map, is read whole and inflated in one
    // call, several times faster than libpng's stream. A file much larger
    // than its pixels (long extra chunks) is left to libpng's stream, and so
    // is one this reader does not decode exactly as libpng would.
    if (!IsPlainGreyPng(head.data(), head.size()) || file.Left() > 2 * static_cast<uint64_t>(w) * h * 2 + (16u << 20))
      return QuickRead::Other;
    // Read once into memory that is not cleared first: clearing would
    // only take its pages before the read writes them.
    const std::size_t size = static_cast<std::size_t>(file.Left());
    const std::unique_ptr<uint8_t[]> whole(new uint8_t[size ? size : 1]);
    std::size_t got = 0;
    while (got < size) {
      const long n = file.Read(whole.get() + got, size - got);
      if (n < 0) {
        error = file.Error();
        return QuickRead::Failed;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return DecodeGreyPng(whole.get(), got, image, narrow) ? QuickRead::Done : QuickRead::Other;
  }
  if (head.size() >= 3 && head[0] == 'P' && std::strchr("2356", head[1]) && head[1] != 0)
    return ReadPnmGrey(file, static_cast<char>(head[1]), MaxSide, MaxPixels, narrow, image, error) ? QuickRead::Done
                                                                                                  : QuickRead::Failed;
  if (LooksLikeJpeg(head)) return QuickRead::Other;
  error = "'" + path + "' is neither a PNG, a PGM/PPM nor a JPEG image";
  return QuickRead::Failed;
}

}  // namespace px::image
