// PNG written band by band: the image data is the band stream (one zlib
// stream made of independently compressed bands), each band an IDAT chunk
// of its own, complete with its CRC, made on the thread that encodes it.
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "stereo/band_stream.h"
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
  Put32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

class PngEncoder : public RasterEncoder {
 public:
  explicit PngEncoder(const RasterInfo& info) : Info_(info), Stream_(info) {}

  std::vector<uint8_t> Header() override {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, static_cast<uint32_t>(Info_.Width));
    Put32(ihdr, static_cast<uint32_t>(Info_.Height));
    ihdr.push_back(static_cast<uint8_t>(Stream_.BitsPerComponent()));  // bit depth
    ihdr.push_back(Info_.Format == PixelFormat::Rgb8 ? 2 : Info_.Format == PixelFormat::Indexed ? 3 : 0);  // colour type
    ihdr.push_back(0);                                                // deflate
    ihdr.push_back(0);                                                // adaptive filtering
    ihdr.push_back(0);                                                // no interlace
    PutChunk(out, "IHDR", ihdr.data(), ihdr.size());
    if (Info_.Format == PixelFormat::Indexed) {
      std::vector<uint8_t> plte;
      for (uint32_t c : Info_.Palette)
        plte.insert(plte.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
      PutChunk(out, "PLTE", plte.data(), plte.size());
    }
    if (Info_.Dpi > 0) {
      std::vector<uint8_t> phys;
      const auto perMetre = static_cast<uint32_t>(std::lround(Info_.Dpi / 0.0254));
      Put32(phys, perMetre);
      Put32(phys, perMetre);
      phys.push_back(1);  // the unit is the metre
      PutChunk(out, "pHYs", phys.data(), phys.size());
    }
    // The zlib stream header in an IDAT chunk of its own.
    const std::vector<uint8_t> head = Stream_.Head();
    PutChunk(out, "IDAT", head.data(), head.size());
    return out;
  }

  // The band's piece of the stream, framed as an IDAT chunk.
  void EncodeBand(const uint8_t* pixels, int rows, bool last, EncodedBand& band) const override {
    constexpr std::size_t ChunkHead = 8;  // length and type
    Stream_.Compress(pixels, rows, last, band, band.Bytes, ChunkHead);
    const std::size_t data = band.Bytes.size() - ChunkHead;
    std::vector<uint8_t> head;
    Put32(head, static_cast<uint32_t>(data));
    head.insert(head.end(), {'I', 'D', 'A', 'T'});
    std::copy(head.begin(), head.end(), band.Bytes.begin());
    Put32(band.Bytes, libdeflate_crc32(0, band.Bytes.data() + 4, data + 4));
  }

  bool TakesRows() const override { return true; }
  void TakeRow(const uint8_t* pixels, int row, EncodedBand& band) const override {
    Stream_.PackRow(pixels, row, band.Raw);
  }

  void Account(EncodedBand& band) override { Stream_.Add(band); }

  // The stream's Adler-32 closes it, in the last IDAT chunk.
  std::vector<uint8_t> Trailer() override {
    const std::array<uint8_t, 4> check = Stream_.Tail();
    std::vector<uint8_t> out;
    PutChunk(out, "IDAT", check.data(), check.size());
    PutChunk(out, "IEND", nullptr, 0);
    return out;
  }

 private:
  RasterInfo Info_;
  BandStream Stream_;
};

}  // namespace

int BytesPerPixel(PixelFormat format) { return format == PixelFormat::Rgb8 ? 3 : 1; }

int IndexBits(std::size_t colours) {
  int bits = 1;
  while (bits < 8 && (std::size_t{1} << bits) < colours) bits *= 2;
  return bits;
}

std::unique_ptr<RasterEncoder> MakePngEncoder(const RasterInfo& info) { return std::make_unique<PngEncoder>(info); }

}  // namespace px::stereo
