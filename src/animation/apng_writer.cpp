// Animated PNG, chunk by chunk: the signature, IHDR and the animation
// control (acTL: frames and plays), then for every frame a frame control
// (fcTL: size, delay, no disposal, replace) and its pixels, in IDAT for the
// first frame (so a viewer without animation shows it) and in fdAT after.
// Every frame is a whole picture, deflated on its own thread; the sequence
// numbers of fcTL and fdAT follow from the frame's index alone.
#include <zlib.h>

#include <stdexcept>

#include "animation/png_chunks.h"
#include "animation/writers.h"

namespace px::animation {
namespace {

class ApngWriter : public SingleFileWriter {
 public:
  using SingleFileWriter::SingleFileWriter;

  bool Begin(std::string& error) override {
    if (Info_.Frames <= 0) {
      error = "'" + Path_ + "': an animated PNG needs its number of frames first";
      return false;
    }
    if (!OpenTarget(error)) return false;
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, static_cast<uint32_t>(Info_.Width));
    PutBe32(ihdr, static_cast<uint32_t>(Info_.Height));
    ihdr.push_back(Info_.Format == stereo::PixelFormat::Bilevel ? 1 : 8);
    ihdr.push_back(Info_.Format == stereo::PixelFormat::Rgb8 ? 2 : 0);
    ihdr.insert(ihdr.end(), {0, 0, 0});
    PutPngChunk(out, "IHDR", ihdr);
    std::vector<uint8_t> actl;
    PutBe32(actl, static_cast<uint32_t>(Info_.Frames));
    PutBe32(actl, static_cast<uint32_t>(Info_.Loop));
    PutPngChunk(out, "acTL", actl);
    return Write(out, error);
  }

  void Encode(const uint8_t* pixels, int index, EncodedFrame& out) const override {
    out.Index = index;
    out.Error.clear();
    out.Bytes.clear();
    const int w = Info_.Width, h = Info_.Height;
    const std::size_t rowBytes = Info_.Format == stereo::PixelFormat::Bilevel
                                     ? (static_cast<std::size_t>(w) + 7) / 8
                                     : static_cast<std::size_t>(w) * stereo::BytesPerPixel(Info_.Format);
    const std::size_t pixelRow = static_cast<std::size_t>(w) * stereo::BytesPerPixel(Info_.Format);
    // Filter none on every line: random dots gain nothing from prediction.
    std::vector<uint8_t> raw((rowBytes + 1) * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
      uint8_t* line = raw.data() + (rowBytes + 1) * static_cast<std::size_t>(y) + 1;
      const uint8_t* src = pixels + pixelRow * static_cast<std::size_t>(y);
      if (Info_.Format == stereo::PixelFormat::Bilevel) {
        for (int x = 0; x < w; ++x)
          if (src[x]) line[x >> 3] = static_cast<uint8_t>(line[x >> 3] | 0x80 >> (x & 7));
      } else {
        std::copy(src, src + pixelRow, line);
      }
    }
    // Black and white dots carry a bit each and are stored; bytes repeat one
    // separation apart, which the fastest level finds.
    uLongf packed = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> data(packed + 4);
    const std::size_t at = index == 0 ? 0 : 4;  // room for fdAT's sequence number
    if (compress2(data.data() + at, &packed, raw.data(), static_cast<uLong>(raw.size()),
                  Info_.Format == stereo::PixelFormat::Bilevel ? 0 : 1) != Z_OK) {
      out.Error = "frame " + std::to_string(index) + " could not be compressed";
      return;
    }
    data.resize(at + packed);

    std::vector<uint8_t> fctl;
    PutBe32(fctl, index == 0 ? 0 : static_cast<uint32_t>(2 * index - 1));
    PutBe32(fctl, static_cast<uint32_t>(w));
    PutBe32(fctl, static_cast<uint32_t>(h));
    PutBe32(fctl, 0);
    PutBe32(fctl, 0);
    PutBe16(fctl, static_cast<uint16_t>(FrameDelay(index, Info_.Fps, 1000)));
    PutBe16(fctl, 1000);
    fctl.push_back(0);  // dispose: none
    fctl.push_back(0);  // blend: source (the frame replaces the last)
    PutPngChunk(out.Bytes, "fcTL", fctl);
    if (index == 0) {
      PutPngChunk(out.Bytes, "IDAT", data);
    } else {
      const uint32_t sequence = static_cast<uint32_t>(2 * index);
      for (int k = 0; k < 4; ++k) data[static_cast<std::size_t>(k)] = static_cast<uint8_t>(sequence >> (24 - 8 * k));
      PutPngChunk(out.Bytes, "fdAT", data);
    }
  }

  bool Put(EncodedFrame& frame, std::string& error) override {
    if (!frame.Error.empty()) {
      error = "'" + Path_ + "': " + frame.Error;
      return false;
    }
    if (Put_ >= Info_.Frames) {
      error = "'" + Path_ + "' was to hold " + std::to_string(Info_.Frames) + " frames, and more came";
      return false;
    }
    if (!Write(frame.Bytes, error)) return false;
    ++Put_;
    return true;
  }

  bool Finish(std::string& error) override {
    if (!AllFramesPut(error)) return false;
    std::vector<uint8_t> end;
    PutPngChunk(end, "IEND", nullptr, 0);
    return Write(end, error) && CommitTarget(error);
  }
};

}  // namespace

std::unique_ptr<AnimationWriter> MakeApngWriter(const std::string& path, const AnimationInfo& info, OpenOutput open) {
  return std::make_unique<ApngWriter>(path, info, std::move(open));
}

}  // namespace px::animation
