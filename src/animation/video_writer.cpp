// WebM (VP9) and MP4 (H.264) through libavcodec and libavformat. The muxer
// writes through a custom I/O context into the output target, which cannot
// seek: WebM is written as a live stream (no index at the end) and MP4 as
// fragmented MP4 (an empty movie header first, then self-contained
// fragments), both of which players and ffprobe read from start to end.
// Video is lossy; the settings keep the dots: full-resolution colour
// (4:4:4), and a quality that keeps every dot's black or white.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>

#include "animation/writers.h"

namespace px::animation {
namespace {

// Encodes frames with H.264 or VP9 and muxes them into the output target. Begin must come first:
// it opens the target, connects the muxer to it, opens the encoder and writes the header. Encode
// only converts pixels to planes and leaves the codec alone; Put copies the planes into the one
// shared Frame_ and Send passes it through encoder and muxer. Finish drains the encoder, writes
// the trailer and commits. Put_ serves as timestamp and as frame count, so frames must be put in
// display order.
std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

class VideoWriter : public SingleFileWriter {
 public:
  VideoWriter(const std::string& path, const AnimationInfo& info, OpenOutput open, bool mp4)
      : SingleFileWriter(path, info, std::move(open)), Mp4_(mp4) {}

  // Begin may have stopped at any step, so each pointer can still be null. Stream_ belongs to
  // Muxer_ and is freed with it, whereas the custom I/O context is not and is released here.
  ~VideoWriter() override {
    avcodec_free_context(&Codec_);
    av_frame_free(&Frame_);
    av_packet_free(&Packet_);
    if (Muxer_) avformat_free_context(Muxer_);
    if (Io_) {
      av_freep(&Io_->buffer);
      avio_context_free(&Io_);
    }
  }

  bool Begin(std::string& error) override {
    if (!OpenTarget(error)) return false;
    const char* codecName = Mp4_ ? "libx264" : "libvpx-vp9";
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    if (!codec) return Fail(std::string("this FFmpeg has no ") + codecName + " encoder", error);
    if (avformat_alloc_output_context2(&Muxer_, nullptr, Mp4_ ? "mp4" : "webm", nullptr) < 0 || !Muxer_)
      return Fail("cannot start the video", error);
    constexpr int IoBuffer = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBuffer));
    // The context keeps a plain pointer to the target, so Target_ must live until the last flush
    // in Finish.
    Io_ = avio_alloc_context(buffer, IoBuffer, 1, Target_.get(), nullptr, &WritePacket, nullptr);
    if (!Io_) {
      av_free(buffer);
      return Fail("out of memory", error);
    }
    Muxer_->pb = Io_;
    Muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;

    Codec_ = avcodec_alloc_context3(codec);
    Frame_ = av_frame_alloc();
    Packet_ = av_packet_alloc();
    if (!Codec_ || !Frame_ || !Packet_) return Fail("out of memory", error);
    const AVRational rate = av_d2q(Info_.Fps, 100000);
    Codec_->width = Info_.Width;
    Codec_->height = Info_.Height;
    // One tick is one frame: 12.5 frames a second becomes the rate 25/2 and a time base of 2/25
    // second.
    Codec_->time_base = av_inv_q(rate);
    Codec_->framerate = rate;
    Codec_->pix_fmt = AV_PIX_FMT_YUV444P;
    // A key frame at least every ten seconds, 250 frames at 25 a second. In MP4 each key frame
    // also starts a new fragment, so this bounds a fragment's length too.
    Codec_->gop_size = std::max(1, static_cast<int>(Info_.Fps * 10));
    Codec_->thread_count = 0;
    // Must be set before avcodec_open2, which then puts the codec headers in extradata, where the
    // container wants them, instead of in the packets.
    if (Muxer_->oformat->flags & AVFMT_GLOBALHEADER) Codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (Mp4_) {
      av_dict_set(&options, "preset", "veryfast", 0);
      av_dict_set(&options, "crf", "12", 0);
    } else {
      av_dict_set(&options, "crf", "16", 0);
      // With libvpx, crf means constant quality only when the bitrate is zero; otherwise the
      // bitrate caps it.
      av_dict_set(&options, "b", "0", 0);
      av_dict_set(&options, "deadline", "realtime", 0);
      av_dict_set(&options, "cpu-used", "8", 0);
      av_dict_set(&options, "row-mt", "1", 0);
      av_dict_set(&options, "lag-in-frames", "0", 0);
    }
    int rc = avcodec_open2(Codec_, codec, &options);
    // avcodec_open2 leaves the options it did not recognise in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (rc < 0) return Fail("cannot start the " + std::string(codecName) + " encoder: " + AvError(rc), error);
    Stream_ = avformat_new_stream(Muxer_, nullptr);
    if (!Stream_) return Fail("out of memory", error);
    Stream_->time_base = Codec_->time_base;
    Stream_->avg_frame_rate = rate;
    Stream_->r_frame_rate = rate;
    // Comes after avcodec_open2, since the extradata copied here exists only from then on.
    if ((rc = avcodec_parameters_from_context(Stream_->codecpar, Codec_)) < 0)
      return Fail(AvError(rc), error);

    Frame_->format = Codec_->pix_fmt;
    Frame_->width = Info_.Width;
    Frame_->height = Info_.Height;
    // Format, width and height must be set by now, as they decide the size of the planes.
    if ((rc = av_frame_get_buffer(Frame_, 0)) < 0) return Fail(AvError(rc), error);

    AVDictionary* muxing = nullptr;
    if (Mp4_) av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    // The muxer may replace the stream's time base here, which is why Send rescales every packet.
    rc = avformat_write_header(Muxer_, &muxing);
    av_dict_free(&muxing);
    if (rc < 0) return Fail("cannot write the video header: " + AvError(rc), error);
    return true;
  }

  // The three full-size planes Y, U, V (studio range, BT.601).
  void Encode(const uint8_t* pixels, int index, EncodedFrame& out) const override {
    out.Index = index;
    out.Error.clear();
    const std::size_t count = static_cast<std::size_t>(Info_.Width) * Info_.Height;
    out.Bytes.resize(count * 3);
    uint8_t* y = out.Bytes.data();
    uint8_t* u = y + count;
    uint8_t* v = u + count;
    if (Info_.Format != stereo::PixelFormat::Rgb8) {
      const bool bilevel = Info_.Format == stereo::PixelFormat::Bilevel;
      for (std::size_t i = 0; i < count; ++i) {
        const int g = bilevel ? (pixels[i] ? 255 : 0) : pixels[i];
        // Maps 0..255 to 16..235, with 127 added to round to nearest: 0 gives 16, 128 gives 126
        // and 255 gives 235.
        y[i] = static_cast<uint8_t>(16 + (g * 219 + 127) / 255);
      }
      // 128 is the neutral chroma value, so the picture has no tint.
      std::fill(u, u + count, 128);
      std::fill(v, v + count, 128);
      return;
    }
    const auto clip = [](double c) { return static_cast<uint8_t>(std::clamp(std::lround(c), 0L, 255L)); };
    for (std::size_t i = 0; i < count; ++i) {
      const double r = pixels[3 * i], g = pixels[3 * i + 1], b = pixels[3 * i + 2];
      // The Y weights add up to 219 and those of U and of V to zero, so any grey gets chroma 128.
      // Pure red (255, 0, 0) gives Y 81, U 90, V 240.
      y[i] = clip(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
      u[i] = clip(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255);
      v[i] = clip(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255);
    }
  }

  bool Put(EncodedFrame& frame, std::string& error) override {
    // The encoder may still hold a reference to the last frame's buffers; this gives Frame_ fresh
    // ones in that case, so that the copy below does not alter a frame being encoded.
    int rc = av_frame_make_writable(Frame_);
    if (rc < 0) return Fail(AvError(rc), error);
    const std::size_t count = static_cast<std::size_t>(Info_.Width) * Info_.Height;
    for (int plane = 0; plane < 3; ++plane) {
      const uint8_t* src = frame.Bytes.data() + count * static_cast<std::size_t>(plane);
      // Copied row by row because linesize may be larger than the width, while the planes in Bytes
      // have no padding.
      for (int row = 0; row < Info_.Height; ++row)
        std::copy(src + static_cast<std::size_t>(row) * Info_.Width, src + static_cast<std::size_t>(row + 1) * Info_.Width,
                  Frame_->data[plane] + static_cast<std::ptrdiff_t>(row) * Frame_->linesize[plane]);
    }
    Frame_->pts = Put_;
    if (!Send(Frame_, error)) return false;
    ++Put_;
    return true;
  }

  bool Finish(std::string& error) override {
    if (!AllFramesPut(error) || !Send(nullptr, error)) return false;
    const int rc = av_write_trailer(Muxer_);
    // Pushes the last buffered bytes to the target, so that a failed write shows in Io_->error
    // before the commit.
    avio_flush(Io_);
    if (rc < 0 || Io_->error < 0 || WriteFailed_) return Fail("cannot finish the video: " + AvError(rc < 0 ? rc : Io_->error), error);
    return CommitTarget(error);
  }

 private:
  static int WritePacket(void* opaque, uint8_t* data, int size) {
    auto* target = static_cast<OutputTarget*>(opaque);
    return target->Write(data, static_cast<std::size_t>(size)) ? size : AVERROR(EIO);
  }

  // Hands a frame (null: the end) to the encoder and muxes what comes out.
  bool Send(AVFrame* frame, std::string& error) {
    int rc = avcodec_send_frame(Codec_, frame);
    if (rc < 0) return Fail("cannot encode: " + AvError(rc), error);
    for (;;) {
      rc = avcodec_receive_packet(Codec_, Packet_);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return Fail("cannot encode: " + AvError(rc), error);
      av_packet_rescale_ts(Packet_, Codec_->time_base, Stream_->time_base);
      Packet_->stream_index = Stream_->index;
      // Takes over the packet's data and leaves Packet_ blank for the next round.
      rc = av_interleaved_write_frame(Muxer_, Packet_);
      if (rc < 0) {
        WriteFailed_ = true;
        return Fail("cannot write: " + AvError(rc), error);
      }
    }
  }

  // The target's own write error comes first, because libav would report the same failure only as
  // a general I/O error.
  bool Fail(const std::string& what, std::string& error) {
    error = Target_ ? Target_->WriteError() : std::string();
    if (error.empty()) error = "'" + Path_ + "': " + what;
    return false;
  }

  bool Mp4_;
  AVFormatContext* Muxer_ = nullptr;
  AVIOContext* Io_ = nullptr;
  AVCodecContext* Codec_ = nullptr;
  AVStream* Stream_ = nullptr;
  AVFrame* Frame_ = nullptr;
  AVPacket* Packet_ = nullptr;
  bool WriteFailed_ = false;
};

}  // namespace

std::unique_ptr<AnimationWriter> MakeVideoWriter(const std::string& path, const AnimationInfo& info, OpenOutput open,
                                                 bool mp4, std::string& error) {
  // Failures come back as messages; the libraries' own chatter stays off
  // the terminal.
  av_log_set_level(AV_LOG_QUIET);
  // The limit is 16384 a side and applies to MP4 alone; 16384 itself passes.
  if (mp4 && (info.Width > 4096 * 4 || info.Height > 4096 * 4)) {
    error = "'" + path + "': too large for H.264";
    return nullptr;
  }
  return std::make_unique<VideoWriter>(path, info, std::move(open), mp4);
}

}  // namespace px::animation
