// PNG written band by band: each band is a piece of one deflate stream,
// compressed on its own and closed with a sync flush (the last with the
// stream's end), so the pieces join into one valid zlib stream. Each band is
// an IDAT chunk of its own, complete with its CRC, made on the thread that
// encodes it; the Adler-32 checks of the bands are combined in order.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "stereo/raster_encoder.h"

namespace px::stereo {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, std::size_t size) {
  Put32(out, static_cast<uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32_z(crc, out.data() + start, size + 4);
  Put32(out, static_cast<uint32_t>(crc));
}

class PngEncoder : public RasterEncoder {
 public:
  explicit PngEncoder(const RasterInfo& info) : Info_(info) {
    switch (info.Format) {
      case PixelFormat::Bilevel: RowBytes_ = (static_cast<std::size_t>(info.Width) + 7) / 8; break;
      case PixelFormat::Grey8: RowBytes_ = static_cast<std::size_t>(info.Width); break;
      case PixelFormat::Rgb8: RowBytes_ = static_cast<std::size_t>(info.Width) * 3; break;
    }
  }

  std::vector<uint8_t> Header() override {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, static_cast<uint32_t>(Info_.Width));
    Put32(ihdr, static_cast<uint32_t>(Info_.Height));
    const bool bilevel = Info_.Format == PixelFormat::Bilevel;
    ihdr.push_back(bilevel ? 1 : 8);                              // bit depth
    ihdr.push_back(Info_.Format == PixelFormat::Rgb8 ? 2 : 0);    // colour type: RGB or grey
    ihdr.push_back(0);                                            // deflate
    ihdr.push_back(0);                                            // adaptive filtering
    ihdr.push_back(0);                                            // no interlace
    PutChunk(out, "IHDR", ihdr.data(), ihdr.size());
    if (Info_.Dpi > 0) {
      std::vector<uint8_t> phys;
      const auto perMetre = static_cast<uint32_t>(std::lround(Info_.Dpi / 0.0254));
      Put32(phys, perMetre);
      Put32(phys, perMetre);
      phys.push_back(1);  // the unit is the metre
      PutChunk(out, "pHYs", phys.data(), phys.size());
    }
    // The zlib stream header (deflate, 32 KiB window, no dictionary) in an
    // IDAT chunk of its own.
    const uint8_t zlibHeader[2] = {0x78, 0x01};
    PutChunk(out, "IDAT", zlibHeader, 2);
    return out;
  }

  void EncodeBand(const uint8_t* pixels, int rows, bool last, EncodedBand& band) const override {
    // Filter type 0 (none) on every row: the dots are random, prediction
    // gains nothing.
    const std::size_t lineBytes = RowBytes_ + 1;
    std::vector<uint8_t>& raw = band.Raw;
    raw.resize(lineBytes * static_cast<std::size_t>(rows));
    const std::size_t pixelRow = static_cast<std::size_t>(Info_.Width) * BytesPerPixel(Info_.Format);
    for (int y = 0; y < rows; ++y) {
      uint8_t* line = raw.data() + lineBytes * static_cast<std::size_t>(y);
      const uint8_t* src = pixels + pixelRow * static_cast<std::size_t>(y);
      line[0] = 0;
      if (Info_.Format == PixelFormat::Bilevel)
        PackBits(src, line + 1);
      else
        std::memcpy(line + 1, src, RowBytes_);
    }
    band.RawLength = raw.size();
    band.Check = static_cast<uint32_t>(adler32_z(adler32(0L, Z_NULL, 0), raw.data(), raw.size()));

    constexpr std::size_t ChunkHead = 8;  // length and type
    // Raw deflate (negative window bits): the zlib header and check are
    // written once for the whole stream. Random black and white dots carry
    // a full bit of information each (and repeat at shifts that are not
    // whole bytes), so they are stored; bytes per pixel repeat one
    // separation apart, which the fastest level finds.
    const int level = Info_.Format == PixelFormat::Bilevel ? 0 : 1;
    if (!band.Codec) {
      auto* fresh = new z_stream{};
      if (deflateInit2(fresh, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete fresh;
        throw std::bad_alloc();
      }
      band.Codec = std::shared_ptr<void>(fresh, [](void* p) {
        deflateEnd(static_cast<z_stream*>(p));
        delete static_cast<z_stream*>(p);
      });
    } else {
      deflateReset(static_cast<z_stream*>(band.Codec.get()));
    }
    z_stream& z = *static_cast<z_stream*>(band.Codec.get());
    const std::size_t room = deflateBound(&z, raw.size()) + 64;
    band.Bytes.resize(ChunkHead + room + 4);
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = band.Bytes.data() + ChunkHead;
    z.avail_out = static_cast<uInt>(room);
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
    const std::size_t data = room - z.avail_out;
    if (!ok) throw std::runtime_error("deflate failed");
    std::vector<uint8_t> head;
    Put32(head, static_cast<uint32_t>(data));
    head.insert(head.end(), {'I', 'D', 'A', 'T'});
    std::copy(head.begin(), head.end(), band.Bytes.begin());
    const auto crc = static_cast<uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), band.Bytes.data() + 4, data + 4));
    band.Bytes.resize(ChunkHead + data);
    Put32(band.Bytes, crc);
  }

  void Account(EncodedBand& band) override {
    Adler_ = static_cast<uint32_t>(adler32_combine(Adler_, band.Check, static_cast<z_off_t>(band.RawLength)));
  }

  // The stream's Adler-32 closes it, in the last IDAT chunk.
  std::vector<uint8_t> Trailer() override {
    std::vector<uint8_t> check, out;
    Put32(check, Adler_);
    PutChunk(out, "IDAT", check.data(), check.size());
    PutChunk(out, "IEND", nullptr, 0);
    return out;
  }

 private:
  // Eight pixels to a byte, the leftmost in the high bit.
  void PackBits(const uint8_t* src, uint8_t* dst) const {
    const int w = Info_.Width;
    int x = 0;
    for (; x + 8 <= w; x += 8) {
      uint8_t b = 0;
      for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | (src[x + k] & 1));
      *dst++ = b;
    }
    if (x < w) {
      uint8_t b = 0;
      for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | (x + k < w ? src[x + k] & 1 : 0));
      *dst = b;
    }
  }

  RasterInfo Info_;
  std::size_t RowBytes_ = 0;
  uint32_t Adler_ = 1;  // the Adler-32 of nothing
};

}  // namespace

int BytesPerPixel(PixelFormat format) { return format == PixelFormat::Rgb8 ? 3 : 1; }

std::unique_ptr<RasterEncoder> MakePngEncoder(const RasterInfo& info) { return std::make_unique<PngEncoder>(info); }

}  // namespace px::stereo
