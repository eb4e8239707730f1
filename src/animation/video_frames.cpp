// Depth frames from a video, any container and codec libavformat and
// libavcodec read, decoded one at a time; the brightness (luma) is depth.
// The file is opened by us as a regular file and handed to libavformat
// through a custom I/O context, and the demuxer may open nothing else: a
// name is never taken as a URL or protocol, and a playlist or reference
// file cannot make it read other files or the network.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include "animation/sources.h"
#include "files/input_file.h"

namespace px::animation {
namespace {

// Reads a video through a file descriptor and hands out each decoded frame as a 16-bit grey depth
// map. OpenVideoFrames uses two Video objects: the first is read to its end to count packets, the
// second starts fresh and feeds VideoFrames. Next takes frames from the decoder and gives it
// another packet only when it asks for one, and Convert turns each frame into the caller's ticket.
// Index_ moves on only after a successful conversion, so it numbers both the tickets and the frame
// named in an error.
constexpr long MaxPixels = 1L << 24;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// libavformat expects AVERROR_EOF at the end of the data, not the 0 that read returns there.
int ReadFd(void* opaque, uint8_t* buffer, int size) {
  const ssize_t got = read(*static_cast<int*>(opaque), buffer, static_cast<std::size_t>(size));
  if (got < 0) return AVERROR(errno);
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

// AVSEEK_SIZE asks for the file's length and must leave the position alone, so fstat answers it.
// AVSEEK_FORCE is a libavformat hint that lseek does not know, so it is masked off.
int64_t SeekFd(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
  }
  const off_t at = lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// One open video: the file, the demuxer, the decoder of its best video stream.
class Video {
 public:
  // Also runs after an Open that stopped halfway, hence the null and -1 defaults of the members.
  // The demuxer goes before the I/O context it reads through, and the descriptor goes last. The
  // buffer is freed through Io_ because libavformat may have replaced the one first allocated.
  ~Video() {
    avcodec_free_context(&Decoder_);
    avformat_close_input(&Format_);
    if (Io_) {
      av_freep(&Io_->buffer);
      avio_context_free(&Io_);
    }
    if (Fd_ >= 0) close(Fd_);
  }

  bool Open(const std::string& path, std::string& error) {
    Path_ = path;
    Fd_ = files::OpenInput(path, error);
    if (Fd_ < 0) return false;
    constexpr int IoBuffer = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBuffer));
    // The callbacks receive the address of Fd_, so a Video must stay at one address once opened;
    // VideoFrames therefore holds it by pointer.
    Io_ = buffer ? avio_alloc_context(buffer, IoBuffer, 0, &Fd_, &ReadFd, nullptr, &SeekFd) : nullptr;
    Format_ = avformat_alloc_context();
    if (!Io_ || !Format_) {
      // Once the I/O context exists it holds the buffer and the destructor frees both; only
      // without a context is the buffer freed here.
      if (!Io_) av_free(buffer);
      error = "out of memory";
      return false;
    }
    Format_->pb = Io_;
    Format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Set before avformat_open_input, because reading the header can already make a demuxer ask
    // for another file.
    Format_->io_open = &RefuseOpen;
    // On failure libavformat frees the context and sets Format_ to null, so the destructor does
    // not close it again.
    int rc = avformat_open_input(&Format_, "", nullptr, nullptr);
    if (rc < 0) {
      error = "cannot read '" + path + "': not a depth picture, animation or video FFmpeg can read (" + AvError(rc) + ")";
      return false;
    }
    if ((rc = avformat_find_stream_info(Format_, nullptr)) < 0) return Fail(AvError(rc), error);
    const AVCodec* codec = nullptr;
    Stream_ = av_find_best_stream(Format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (Stream_ < 0 || !codec) {
      error = "cannot read '" + path + "': it has no video that can be decoded";
      return false;
    }
    Decoder_ = avcodec_alloc_context3(codec);
    if (!Decoder_) return Fail("out of memory", error);
    if ((rc = avcodec_parameters_to_context(Decoder_, Format_->streams[Stream_]->codecpar)) < 0 ||
        (rc = avcodec_open2(Decoder_, codec, nullptr)) < 0)
      return Fail(AvError(rc), error);
    // The product is taken in long so that it cannot overflow int. 4096 x 4096 is exactly
    // MaxPixels and passes; 4097 x 4096 is refused.
    if (Decoder_->width <= 0 || Decoder_->height <= 0 ||
        static_cast<long>(Decoder_->width) * Decoder_->height > MaxPixels) {
      error = "cannot read '" + path + "': its frames are " + std::to_string(Decoder_->width) + " x " +
              std::to_string(Decoder_->height) + ", which is not taken";
      return false;
    }
    return true;
  }

  // The number of packets of the video stream, read without decoding.
  int CountPackets(std::string& error) {
    AVPacket* packet = av_packet_alloc();
    int count = 0, rc = 0;
    while ((rc = av_read_frame(Format_, packet)) >= 0) {
      // av_read_frame returns packets of every stream, sound included, so the others are passed
      // over.
      if (packet->stream_index == Stream_) ++count;
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (rc != AVERROR_EOF) {
      error = "'" + Path_ + "' is damaged near frame " + std::to_string(count) + ": " + AvError(rc);
      return -1;
    }
    return count;
  }

  bool Fail(const std::string& why, std::string& error) {
    error = "cannot read '" + Path_ + "': " + why;
    return false;
  }

  std::string Path_;
  int Fd_ = -1;
  AVIOContext* Io_ = nullptr;
  AVFormatContext* Format_ = nullptr;
  AVCodecContext* Decoder_ = nullptr;
  int Stream_ = -1;
};

class VideoFrames : public FrameSource {
 public:
  VideoFrames(std::unique_ptr<Video> video, int count) : V_(std::move(video)), Count_(count) {
    Frame_ = av_frame_alloc();
    Packet_ = av_packet_alloc();
  }
  ~VideoFrames() override {
    av_frame_free(&Frame_);
    av_packet_free(&Packet_);
    sws_freeContext(Scaler_);
  }

  int Count() const override { return Count_; }

  // Asks the decoder first, since one packet may yield no frame yet or several; the file is read
  // only on EAGAIN.
  Step Next(FrameTicket& ticket, std::string& error) override {
    if (!Frame_ || !Packet_) {
      error = "out of memory";
      return Step::Failed;
    }
    for (;;) {
      int rc = avcodec_receive_frame(V_->Decoder_, Frame_);
      if (rc == 0) return Convert(ticket, error) ? Step::Frame : Step::Failed;
      if (rc == AVERROR_EOF) return Step::End;
      if (rc != AVERROR(EAGAIN)) return Damaged(rc, error);
      if (Drained_) return Step::End;
      rc = av_read_frame(V_->Format_, Packet_);
      if (rc == AVERROR_EOF) {
        Drained_ = true;
        // A null packet tells the decoder that no more input comes, and it then releases the
        // frames it held back for reordering. Drained_ keeps the loop from reading the file again.
        avcodec_send_packet(V_->Decoder_, nullptr);
        continue;
      }
      if (rc < 0) return Damaged(rc, error);
      if (Packet_->stream_index == V_->Stream_) rc = avcodec_send_packet(V_->Decoder_, Packet_);
      av_packet_unref(Packet_);
      if (rc < 0 && rc != AVERROR(EAGAIN)) return Damaged(rc, error);
    }
  }

 private:
  Step Damaged(int rc, std::string& error) {
    error = "'" + V_->Path_ + "' is damaged at frame " + std::to_string(Index_) + ": " + AvError(rc);
    return Step::Failed;
  }

  // The frame's luma as depth, through swscale to 16-bit grey.
  bool Convert(FrameTicket& ticket, std::string& error) {
    const int w = Frame_->width, h = Frame_->height;
    // Checked again for each frame, because the size can change in mid-stream after Open has
    // accepted the first one.
    if (static_cast<long>(w) * h > MaxPixels || w <= 0 || h <= 0) {
      error = FrameName(Index_, V_->Path_) + ": its size " + std::to_string(w) + " x " + std::to_string(h) +
              " is not taken";
      return false;
    }
    // Source and target sizes are equal, so only the pixel format changes. The context is reused
    // until the size or format differs.
    Scaler_ = sws_getCachedContext(Scaler_, w, h, static_cast<AVPixelFormat>(Frame_->format), w, h,
                                   AV_PIX_FMT_GRAY16, SWS_POINT, nullptr, nullptr, nullptr);
    if (!Scaler_) {
      error = FrameName(Index_, V_->Path_) + ": its pixel format cannot be converted";
      av_frame_unref(Frame_);
      return false;
    }
    Grey_.resize(static_cast<std::size_t>(w) * h);
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(Grey_.data()), nullptr, nullptr, nullptr};
    // Strides are in bytes and the rows are packed: a width of 640 gives 1280.
    int strides[4] = {w * 2, 0, 0, 0};
    sws_scale(Scaler_, Frame_->data, Frame_->linesize, 0, h, planes, strides);
    av_frame_unref(Frame_);
    ticket.Index = Index_;
    ticket.Name = FrameName(Index_, V_->Path_);
    ticket.Path.clear();
    ticket.Map.Width = w;
    ticket.Map.Height = h;
    ticket.Map.Max = 65535;
    ticket.Map.Z = Grey_;
    ++Index_;
    return true;
  }

  std::unique_ptr<Video> V_;
  int Count_;
  int Index_ = 0;
  bool Drained_ = false;
  AVFrame* Frame_ = nullptr;
  AVPacket* Packet_ = nullptr;
  SwsContext* Scaler_ = nullptr;
  std::vector<uint16_t> Grey_;
};

}  // namespace

std::unique_ptr<FrameSource> OpenVideoFrames(const std::string& path, std::string& error) {
  av_log_set_level(AV_LOG_QUIET);
  int count = 0;
  {
    // The inner block closes the counting Video before the file is opened a second time.
    Video counting;
    if (!counting.Open(path, error)) return nullptr;
    if ((count = counting.CountPackets(error)) < 0) return nullptr;
  }
  if (count == 0) {
    error = "'" + path + "' holds no frames";
    return nullptr;
  }
  auto video = std::make_unique<Video>();
  if (!video->Open(path, error)) return nullptr;
  return std::make_unique<VideoFrames>(std::move(video), count);
}

// True only if Open succeeds in full, so a video without a usable decoder or with frames over
// MaxPixels gives false. The message is dropped.
bool LooksLikeVideo(const std::string& path) {
  av_log_set_level(AV_LOG_QUIET);
  Video video;
  std::string error;
  return video.Open(path, error);
}

}  // namespace px::animation
