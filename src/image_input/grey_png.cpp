#include "image_input/grey_png.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <vector>

namespace px::image {
namespace {

const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes one row's filter in place: bpp bytes a pixel, prev the row above
// (all zero for the first).
bool Unfilter(int filter, uint8_t* row, const uint8_t* prev, std::size_t n, std::size_t bpp) {
  switch (filter) {
    case 0: return true;
    case 1:
      for (std::size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
      for (std::size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
      return true;
    case 4:
      for (std::size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      for (std::size_t i = bpp; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - bpp], prev[i], prev[i - bpp]));
      return true;
    default: return false;
  }
}

}  // namespace

bool IsPlainGreyPng(const uint8_t* data, std::size_t size) {
  if (size < 33 || std::memcmp(data, Signature, 8) != 0 || Be32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
    return false;
  const uint8_t depth = data[24], colourType = data[25], compression = data[26], filter = data[27], interlace = data[28];
  return (depth == 8 || depth == 16) && colourType == 0 && compression == 0 && filter == 0 && interlace == 0;
}

bool DecodeGreyPng(const uint8_t* data, std::size_t size, GreyImage& image, NarrowSamples narrow) {
  image.Level.clear();
  image.Bytes.clear();
  if (!IsPlainGreyPng(data, size)) return false;
  const uint32_t w = Be32(data + 16), h = Be32(data + 20);
  if (w < 1 || h < 1 || w > MaxImageSide || h > MaxImageSide || static_cast<long>(w) * h > MaxImagePixels) return false;
  const std::size_t bpp = data[24] / 8;
  const std::size_t rowBytes = w * bpp;
  const std::size_t filtered = h * (rowBytes + 1);

  // The chunks, each checked by its CRC: the image data gathered, anything
  // that would change the pixels (transparency, a palette, an unknown
  // critical chunk) left to libpng. A single image data chunk, the usual
  // case, is inflated where it lies, without a copy.
  std::vector<uint8_t> gathered;
  const uint8_t* idat = nullptr;
  std::size_t idatSize = 0;
  int idatChunks = 0;
  bool idatDone = false, ended = false;
  for (std::size_t at = 8; at + 12 <= size && !ended;) {
    const uint32_t length = Be32(data + at);
    if (length > size - at - 12) return false;
    const uint8_t* type = data + at + 4;
    if (libdeflate_crc32(0, type, length + 4) != Be32(type + 4 + length)) return false;
    const uint8_t* body = type + 4;
    if (std::memcmp(type, "IDAT", 4) == 0) {
      if (idatDone) return false;
      if (++idatChunks == 1) {
        idat = body;
        idatSize = length;
      } else {
        if (idatChunks == 2) gathered.assign(idat, idat + idatSize);
        gathered.insert(gathered.end(), body, body + length);
      }
    } else {
      if (idatChunks > 0) idatDone = true;
      if (std::memcmp(type, "IEND", 4) == 0) {
        ended = true;
      } else if (std::memcmp(type, "IHDR", 4) == 0) {
        if (at != 8) return false;
      } else if (std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0 || !(type[0] & 0x20)) {
        return false;  // transparency, a palette or a critical chunk of another kind
      }
    }
    at += 12 + length;
  }
  if (!ended || idatChunks == 0) return false;
  if (idatChunks > 1) {
    idat = gathered.data();
    idatSize = gathered.size();
  }
  // Deflate expands at most about 1032 times: a short file cannot make the
  // buffer below large.
  if (filtered / 1032 > idatSize + 64) return false;

  // The filtered rows are inflated into the far end of the image's own
  // samples, and each row is unfiltered from there into its place at the
  // front: row y's samples end before filtered row y + 1 starts, so nothing
  // unread is overwritten, and memory holds the image once.
  const std::size_t pixels = static_cast<std::size_t>(w) * h;
  const bool keepBytes = bpp == 1 && narrow == NarrowSamples::Keep;
  std::vector<uint16_t> level;
  stereo::ByteSamples narrowLevel;
  uint8_t* bytes = nullptr;
  std::size_t capacity = 0;
  if (keepBytes) {
    narrowLevel.resize(filtered);  // a byte a sample and the filter bytes: exactly the inflated size
    bytes = narrowLevel.data();
    capacity = narrowLevel.size();
  } else {
    const std::size_t samplesBytes = pixels * 2 + h;  // 16 bits need a filter byte a row more
    level.resize((samplesBytes + 1) / 2);
    bytes = reinterpret_cast<uint8_t*>(level.data());
    capacity = level.size() * 2;
  }
  uint8_t* in = bytes + capacity - filtered;
  std::unique_ptr<libdeflate_decompressor, FreeDecompressor> inflater(libdeflate_alloc_decompressor());
  if (!inflater) return false;
  if (libdeflate_zlib_decompress(inflater.get(), idat, idatSize, in, filtered, nullptr) != LIBDEFLATE_SUCCESS)
    return false;
  gathered = {};
  std::vector<uint8_t> rows(2 * (rowBytes + 1), 0);
  uint8_t* row = rows.data();
  uint8_t* prev = rows.data() + rowBytes + 1;
  if (keepBytes) {
    // Straight into place: the row above is already there, unfiltered, and
    // a row without a filter (the commonest) is only moved.
    for (std::size_t y = 0; y < h; ++y) {
      const uint8_t* src = in + y * (rowBytes + 1);
      uint8_t* out = bytes + y * w;
      const uint8_t* above = y == 0 ? prev + 1 : out - w;
      if (src[0] == 0) {
        std::memmove(out, src + 1, w);
        continue;
      }
      std::memcpy(row, src, rowBytes + 1);
      if (!Unfilter(row[0], row + 1, above, rowBytes, bpp)) return false;
      std::memcpy(out, row + 1, w);
    }
  }
  for (std::size_t y = 0; y < h && !keepBytes; ++y) {
    std::memcpy(row, in + y * (rowBytes + 1), rowBytes + 1);
    if (!Unfilter(row[0], row + 1, prev + 1, rowBytes, bpp)) return false;
    const uint8_t* s = row + 1;
    uint16_t* out = level.data() + y * w;
    if (bpp == 1)
      for (std::size_t x = 0; x < w; ++x) out[x] = s[x];
    else
      for (std::size_t x = 0; x < w; ++x) out[x] = static_cast<uint16_t>(s[2 * x] << 8 | s[2 * x + 1]);
    std::swap(row, prev);
  }
  image.Width = static_cast<int>(w);
  image.Height = static_cast<int>(h);
  image.Max = bpp == 1 ? 255 : 65535;
  if (keepBytes) {
    narrowLevel.resize(pixels);
    image.Bytes = std::move(narrowLevel);
  } else {
    level.resize(pixels);
    image.Level = std::move(level);
  }
  return true;
}

}  // namespace px::image
