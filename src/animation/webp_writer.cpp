// Animated WebP through libwebp's animation encoder, lossless. The encoder
// keeps the compressed frames until the file is assembled at the end (that
// is how libwebp builds the file), so memory grows with the compressed
// animation, though never with raw frames.
#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>

#include "animation/writers.h"

namespace px::animation {
namespace {

// Builds a lossless animated WebP in memory and writes it out in one go. Begin sets up the encoder
// and then opens the target, Encode packs pixels into ARGB words, and Put adds them with the time
// at which the frame starts. Finish supplies the end time, assembles the file, writes it and
// commits. Config_ is filled once in Begin and used for every frame, and Put_ drives the
// timestamps, so frames must be put in display order.
class WebPWriter : public SingleFileWriter {
 public:
  using SingleFileWriter::SingleFileWriter;

  ~WebPWriter() override {
    if (Encoder_) WebPAnimEncoderDelete(Encoder_);
  }

  bool Begin(std::string& error) override {
    WebPAnimEncoderOptions options;
    // Both calls compare the library's ABI version with the headers' and return 0 on a mismatch.
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&Config_)) {
      error = "libwebp does not match the version this program was built with";
      return false;
    }
    options.anim_params.loop_count = Info_.Loop;
    options.anim_params.bgcolor = 0xFFFFFFFF;
    options.allow_mixed = 0;
    options.minimize_size = 0;
    // Lossless, and the fastest effort: dots do not compress much further.
    Config_.lossless = 1;
    Config_.method = 0;
    Config_.quality = 0;
    Config_.exact = 1;
    Encoder_ = WebPAnimEncoderNew(Info_.Width, Info_.Height, &options);
    if (!Encoder_) {
      error = "cannot start the WebP animation '" + Path_ + "'";
      return false;
    }
    // The target is opened last, so an encoder that cannot start leaves no output opened.
    return OpenTarget(error);
  }

  // ARGB words, as libwebp takes them.
  void Encode(const uint8_t* pixels, int index, EncodedFrame& out) const override {
    out.Index = index;
    out.Error.clear();
    const std::size_t count = static_cast<std::size_t>(Info_.Width) * Info_.Height;
    out.Bytes.resize(count * 4);
    auto* argb = reinterpret_cast<uint32_t*>(out.Bytes.data());
    for (std::size_t i = 0; i < count; ++i) {
      uint32_t rgb;
      switch (Info_.Format) {
        case stereo::PixelFormat::Bilevel: rgb = pixels[i] ? 0xFFFFFFu : 0; break;
        // The multiplication repeats the grey byte in all three channels: 0x80 becomes 0x808080.
        case stereo::PixelFormat::Grey8: rgb = pixels[i] * 0x010101u; break;
        default:
          rgb = static_cast<uint32_t>(pixels[3 * i]) << 16 | static_cast<uint32_t>(pixels[3 * i + 1]) << 8 |
                pixels[3 * i + 2];
      }
      // Alpha is always 255, so each frame is fully opaque.
      argb[i] = 0xFF000000u | rgb;
    }
  }

  bool Put(EncodedFrame& frame, std::string& error) override {
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) {
      error = "libwebp does not match the version this program was built with";
      return false;
    }
    picture.use_argb = 1;
    picture.width = Info_.Width;
    picture.height = Info_.Height;
    // The picture borrows the pixels in frame.Bytes, which must stay unchanged until the add
    // returns. The stride below counts pixels, not bytes.
    picture.argb = reinterpret_cast<uint32_t*>(frame.Bytes.data());
    picture.argb_stride = Info_.Width;
    if (!WebPAnimEncoderAdd(Encoder_, &picture, Timestamp(Put_), &Config_)) {
      error = "cannot encode frame " + std::to_string(frame.Index) + " of '" + Path_ + "': " +
              WebPAnimEncoderGetError(Encoder_);
      return false;
    }
    ++Put_;
    return true;
  }

  bool Finish(std::string& error) override {
    if (!AllFramesPut(error)) return false;
    // A frame lasts until the next one's timestamp, so the last needs this closing call with no
    // picture. Put_ now equals the frame count, which makes this the end time of the animation.
    if (!WebPAnimEncoderAdd(Encoder_, nullptr, Timestamp(Put_), nullptr)) {
      error = "cannot finish '" + Path_ + "': " + WebPAnimEncoderGetError(Encoder_);
      return false;
    }
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(Encoder_, &data)) {
      error = "cannot assemble '" + Path_ + "': " + WebPAnimEncoderGetError(Encoder_);
      return false;
    }
    const bool ok = Write(data.bytes, data.size, error);
    // The assembled bytes belong to this method and are released whether or not the write
    // succeeded.
    WebPDataClear(&data);
    return ok && CommitTarget(error);
  }

 private:
  // When frame index starts, in milliseconds.
  int Timestamp(int index) const { return static_cast<int>(std::llround(index * 1000.0 / Info_.Fps)); }

  WebPAnimEncoder* Encoder_ = nullptr;
  WebPConfig Config_{};
};

}  // namespace

std::unique_ptr<AnimationWriter> MakeWebPWriter(const std::string& path, const AnimationInfo& info, OpenOutput open,
                                                std::string& error) {
  if (info.Width > 16383 || info.Height > 16383) {
    error = "'" + path + "': a WebP picture is at most 16383 pixels on a side";
    return nullptr;
  }
  return std::make_unique<WebPWriter>(path, info, std::move(open));
}

}  // namespace px::animation
