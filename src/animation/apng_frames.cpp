// Depth frames from an animated PNG, read chunk by chunk: the animation and
// frame controls (acTL, fcTL) are ours to follow; each frame's pixels (IDAT
// or fdAT) are put into a small PNG of the frame's own size, with the
// file's header and palette, which libpng decodes. Frames are laid onto the
// canvas by their blend and dispose rules; the canvas, over black, is the
// depth. Only one frame's compressed data is in memory at a time.
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "animation/png_chunks.h"
#include "animation/sources.h"
#include "files/input_file.h"

namespace px::animation {
namespace {

constexpr long MaxSide = 16384;
constexpr long MaxPixels = 1L << 24;
constexpr uint32_t MaxChunk = 1u << 30;
const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

struct Chunk {
  std::string Type;
  std::vector<uint8_t> Data;
};

// Reads PNG chunks in order, checking every CRC.
class ChunkReader {
 public:
  bool Open(const std::string& path, std::string& error) {
    const int fd = files::OpenInput(path, error);
    if (fd < 0) return false;
    File_.reset(fdopen(fd, "rb"));
    if (!File_) {
      close(fd);
      error = "cannot read '" + path + "'";
      return false;
    }
    uint8_t sig[8];
    if (std::fread(sig, 1, 8, File_.get()) != 8 || std::memcmp(sig, Signature, 8) != 0) {
      error = "'" + path + "' is not a PNG file";
      return false;
    }
    return true;
  }

  // False at the end of the file or on damage (Why says which).
  bool Next(Chunk& chunk) {
    uint8_t head[8];
    if (std::fread(head, 1, 8, File_.get()) != 8) return Fail("it ends before its last chunk");
    const uint32_t length = Be32(head);
    if (length > MaxChunk) return Fail("a chunk is too long");
    chunk.Type.assign(reinterpret_cast<char*>(head + 4), 4);
    chunk.Data.resize(length);
    uint8_t crc[4];
    if ((length && std::fread(chunk.Data.data(), 1, length, File_.get()) != length) ||
        std::fread(crc, 1, 4, File_.get()) != 4)
      return Fail("it ends inside a chunk");
    uLong sum = crc32_z(crc32(0L, Z_NULL, 0), head + 4, 4);
    sum = crc32_z(sum, chunk.Data.data(), length);
    if (static_cast<uint32_t>(sum) != Be32(crc)) return Fail("the " + chunk.Type + " chunk's CRC does not match");
    return true;
  }

  std::string Why;

 private:
  bool Fail(const std::string& why) {
    Why = why;
    return false;
  }
  std::unique_ptr<FILE, FileCloser> File_;
};

struct FrameControl {
  uint32_t Width = 0, Height = 0, X = 0, Y = 0;
  uint8_t Dispose = 0, Blend = 0;
};

class ApngFrames : public FrameSource {
 public:
  int Count() const override { return Count_; }

  // Reads up to the first frame control (or the first IDAT).
  bool Open(const std::string& path, std::string& error) {
    Path_ = path;
    if (!Reader_.Open(path, error)) return false;
    Chunk c;
    for (;;) {
      if (!Reader_.Next(c)) return Damaged(error);
      if (c.Type == "IHDR") {
        if (c.Data.size() != 13) return Damaged(error, "its IHDR chunk is not 13 bytes");
        Header_ = c.Data;
        Width_ = Be32(c.Data.data());
        Height_ = Be32(c.Data.data() + 4);
        if (Width_ == 0 || Height_ == 0 || Width_ > MaxSide || Height_ > MaxSide ||
            static_cast<long>(Width_) * Height_ > MaxPixels) {
          error = "cannot read '" + path + "': too large: " + std::to_string(Width_) + " x " + std::to_string(Height_);
          return false;
        }
      } else if (c.Type == "PLTE" || c.Type == "tRNS") {
        Palette_.push_back(c);
      } else if (c.Type == "acTL") {
        if (c.Data.size() != 8) return Damaged(error, "its acTL chunk is not 8 bytes");
        Count_ = static_cast<int>(std::min<uint32_t>(Be32(c.Data.data()), 1u << 24));
      } else if (c.Type == "fcTL" || c.Type == "IDAT") {
        if (Header_.empty()) return Damaged(error, "it has no IHDR chunk first");
        if (Count_ <= 0) {
          error = "'" + path + "' holds no frames";
          return false;
        }
        Pending_ = std::move(c);
        HavePending_ = true;
        Canvas_.assign(static_cast<std::size_t>(Width_) * Height_ * 2, 0);
        return true;
      } else if (c.Type == "IEND") {
        return Damaged(error, "it has no image data");
      }
    }
  }

  Step Next(FrameTicket& ticket, std::string& error) override {
    if (Index_ >= Count_) return Step::End;
    if (Ended_) {
      Damaged(error, "it declares " + std::to_string(Count_) + " frames but holds " + std::to_string(Index_));
      return Step::Failed;
    }
    // Gather the frame: its control, then its data chunks up to the next
    // control or the end. An IDAT without a control before it is the still
    // image shown by viewers without animation, not a frame.
    FrameControl control;
    bool haveControl = false;
    std::vector<uint8_t> data;
    Chunk c;
    for (;;) {
      if (HavePending_) {
        c = std::move(Pending_);
        HavePending_ = false;
      } else if (!Reader_.Next(c)) {
        Damaged(error);
        return Step::Failed;
      }
      if (c.Type == "fcTL") {
        if (haveControl) {
          Pending_ = std::move(c);
          HavePending_ = true;
          break;
        }
        if (c.Data.size() != 26) return Damaged(error, "a frame control chunk is not 26 bytes"), Step::Failed;
        const uint8_t* d = c.Data.data();
        control = {Be32(d + 4), Be32(d + 8), Be32(d + 12), Be32(d + 16), d[24], d[25]};
        haveControl = true;
      } else if (c.Type == "IDAT" && haveControl) {
        data.insert(data.end(), c.Data.begin(), c.Data.end());
      } else if (c.Type == "fdAT" && haveControl) {
        if (c.Data.size() < 4) return Damaged(error, "a frame data chunk is too short"), Step::Failed;
        data.insert(data.end(), c.Data.begin() + 4, c.Data.end());
      } else if (c.Type == "IEND") {
        if (!haveControl || data.empty()) {
          Damaged(error, "it declares " + std::to_string(Count_) + " frames but holds " + std::to_string(Index_));
          return Step::Failed;
        }
        Ended_ = true;
        break;
      }
    }
    if (data.empty()) return Damaged(error, "frame " + std::to_string(Index_) + " has no pixels"), Step::Failed;
    if (control.Width == 0 || control.Height == 0 || control.X > Width_ || control.Y > Height_ ||
        control.Width > Width_ - control.X || control.Height > Height_ - control.Y)
      return Damaged(error, "frame " + std::to_string(Index_) + " lies outside the picture"), Step::Failed;
    std::vector<uint8_t> pixels;
    if (!Decode(control, data, pixels, error)) return Step::Failed;
    std::vector<uint8_t> before;
    if (control.Dispose == 2) before = Canvas_;
    Lay(control, pixels);
    ticket.Index = Index_;
    ticket.Name = FrameName(Index_, Path_);
    ticket.Path.clear();
    ticket.Map.Width = static_cast<int>(Width_);
    ticket.Map.Height = static_cast<int>(Height_);
    // Grey times its opacity, over the far plane: 255 x 255 at the nearest.
    ticket.Map.Max = 255 * 255;
    ticket.Map.Z.resize(static_cast<std::size_t>(Width_) * Height_);
    for (std::size_t i = 0; i < ticket.Map.Z.size(); ++i)
      ticket.Map.Z[i] = static_cast<uint16_t>(Canvas_[2 * i] * Canvas_[2 * i + 1]);
    if (control.Dispose == 1) Lay(control, {}, true);
    if (control.Dispose == 2) Canvas_ = std::move(before);
    ++Index_;
    return Step::Frame;
  }

 private:
  bool Damaged(std::string& error, const std::string& why = "") {
    error = "'" + Path_ + "' is damaged" + (Index_ > 0 ? " at frame " + std::to_string(Index_) : std::string()) + ": " +
            (why.empty() ? Reader_.Why : why);
    return false;
  }

  // The frame's pixels as grey and alpha, 8 bits each, through libpng.
  bool Decode(const FrameControl& control, const std::vector<uint8_t>& data, std::vector<uint8_t>& pixels,
              std::string& error) {
    std::vector<uint8_t> png(Signature, Signature + 8);
    std::vector<uint8_t> header = Header_;
    for (int k = 0; k < 4; ++k) {
      header[static_cast<std::size_t>(k)] = static_cast<uint8_t>(control.Width >> (24 - 8 * k));
      header[static_cast<std::size_t>(4 + k)] = static_cast<uint8_t>(control.Height >> (24 - 8 * k));
    }
    PutPngChunk(png, "IHDR", header);
    for (const Chunk& c : Palette_) PutPngChunk(png, c.Type.c_str(), c.Data);
    PutPngChunk(png, "IDAT", data);
    PutPngChunk(png, "IEND", nullptr, 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_memory(&image, png.data(), png.size()) != 0;
    if (ok) {
      image.format = PNG_FORMAT_GA;
      pixels.resize(PNG_IMAGE_SIZE(image));
      ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    }
    if (!ok) {
      Damaged(error, "frame " + std::to_string(Index_) + ": " + image.message);
      png_image_free(&image);
      return false;
    }
    return true;
  }

  // Lays the frame onto the canvas: replacing (blend 0) or over what is
  // there (blend 1); clear instead empties the frame's area.
  void Lay(const FrameControl& c, const std::vector<uint8_t>& pixels, bool clear = false) {
    for (uint32_t y = 0; y < c.Height; ++y)
      for (uint32_t x = 0; x < c.Width; ++x) {
        uint8_t* dst = &Canvas_[2 * (static_cast<std::size_t>(c.Y + y) * Width_ + c.X + x)];
        if (clear) {
          dst[0] = dst[1] = 0;
          continue;
        }
        const uint8_t* src = &pixels[2 * (static_cast<std::size_t>(y) * c.Width + x)];
        if (c.Blend == 0 || src[1] == 255) {
          dst[0] = src[0];
          dst[1] = src[1];
        } else if (src[1] != 0) {
          // Straight alpha over straight alpha.
          const int sa = src[1], da = dst[1] * (255 - sa) / 255, a = sa + da;
          dst[0] = static_cast<uint8_t>((src[0] * sa + dst[0] * da + a / 2) / a);
          dst[1] = static_cast<uint8_t>(a);
        }
      }
  }

  std::string Path_;
  ChunkReader Reader_;
  std::vector<uint8_t> Header_;
  std::vector<Chunk> Palette_;
  uint32_t Width_ = 0, Height_ = 0;
  int Count_ = 0;
  int Index_ = 0;
  Chunk Pending_;
  bool HavePending_ = false;
  bool Ended_ = false;  // IEND was read
  std::vector<uint8_t> Canvas_;  // grey and alpha
};

}  // namespace

bool IsAnimatedPng(const std::string& path) {
  ChunkReader reader;
  std::string error;
  if (!reader.Open(path, error)) return false;
  Chunk c;
  while (reader.Next(c)) {
    if (c.Type == "acTL") return true;
    if (c.Type == "IDAT" || c.Type == "IEND") return false;
  }
  return false;
}

std::unique_ptr<FrameSource> OpenApngFrames(const std::string& path, std::string& error) {
  auto source = std::make_unique<ApngFrames>();
  if (!source->Open(path, error)) return nullptr;
  return source;
}

}  // namespace px::animation
