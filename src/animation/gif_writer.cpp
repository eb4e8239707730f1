// Animated GIF through giflib. Every frame is a full picture with an exact
// palette: two colours for black and white dots, 256 greys for grey levels,
// and for colour the frame's own colours (at most 256, or the frame is
// refused rather than changed). Frames are LZW-compressed side by side,
// each by a giflib encoder of its own writing into memory; the file's
// header and the bytes of each frame are then put in order.
#include <gif_lib.h>

#include <cstring>
#include <unordered_map>

#include "animation/writers.h"

namespace px::animation {
namespace {

// giflib's text for an error code; it has none for some codes.
std::string GifWhy(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "error " + std::to_string(code);
}

int WriteToVector(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

int WriteToTarget(GifFileType* gif, const GifByteType* data, int size) {
  auto* target = static_cast<OutputTarget*>(gif->UserData);
  return target->Write(data, static_cast<std::size_t>(size)) ? size : 0;
}

struct MapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// A palette of colours padded with black to a power of two, at least 2.
ColourMap MakeMap(const std::vector<uint32_t>& rgb) {
  int size = 2;
  while (size < static_cast<int>(rgb.size())) size *= 2;
  std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < rgb.size(); ++i)
    colours[i] = {static_cast<GifByteType>(rgb[i] >> 16), static_cast<GifByteType>(rgb[i] >> 8),
                  static_cast<GifByteType>(rgb[i])};
  return ColourMap(GifMakeMapObject(size, colours.data()));
}

std::vector<uint32_t> GlobalColours(stereo::PixelFormat format) {
  if (format == stereo::PixelFormat::Grey8) {
    std::vector<uint32_t> greys(256);
    for (uint32_t g = 0; g < 256; ++g) greys[g] = g * 0x010101u;
    return greys;
  }
  return {0x000000, 0xFFFFFF};
}

class GifWriter : public SingleFileWriter {
 public:
  using SingleFileWriter::SingleFileWriter;

  ~GifWriter() override {
    if (Gif_) EGifCloseFile(Gif_, nullptr);
  }

  bool Begin(std::string& error) override {
    if (!OpenTarget(error)) return false;
    int code = 0;
    Gif_ = EGifOpen(Target_.get(), WriteToTarget, &code);
    if (!Gif_) return Fail("cannot start the GIF", code, error);
    EGifSetGifVersion(Gif_, true);
    const ColourMap global = MakeMap(GlobalColours(Info_.Format));
    if (EGifPutScreenDesc(Gif_, Info_.Width, Info_.Height, 8, 0, global.get()) != GIF_OK)
      return Fail("cannot write", Gif_->Error, error);
    // Loop: the application extension counts repeats after the first play,
    // 0 for ever; an animation played once has none.
    if (Info_.Loop != 1) {
      const int repeats = Info_.Loop == 0 ? 0 : Info_.Loop - 1;
      const GifByteType loop[3] = {1, static_cast<GifByteType>(repeats & 0xFF), static_cast<GifByteType>(repeats >> 8)};
      if (EGifPutExtensionLeader(Gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
          EGifPutExtensionBlock(Gif_, 11, "NETSCAPE2.0") != GIF_OK || EGifPutExtensionBlock(Gif_, 3, loop) != GIF_OK ||
          EGifPutExtensionTrailer(Gif_) != GIF_OK)
        return Fail("cannot write", Gif_->Error, error);
    }
    return true;
  }

  void Encode(const uint8_t* pixels, int index, EncodedFrame& out) const override {
    out.Index = index;
    out.Bytes.clear();
    out.Error.clear();
    const std::size_t count = static_cast<std::size_t>(Info_.Width) * Info_.Height;
    std::vector<GifPixelType> indices(count);
    ColourMap local;
    if (Info_.Format == stereo::PixelFormat::Rgb8) {
      std::unordered_map<uint32_t, GifPixelType> seen;
      std::vector<uint32_t> colours;
      for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + 3 * i;
        const uint32_t c = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        auto [at, fresh] = seen.try_emplace(c, static_cast<GifPixelType>(colours.size()));
        if (fresh) {
          if (colours.size() == 256) {
            out.Error = "frame " + std::to_string(index) +
                        " has more than 256 colours, more than a GIF holds: write an animated PNG or WebP instead";
            return;
          }
          colours.push_back(c);
        }
        indices[i] = at->second;
      }
      local = MakeMap(colours);
    } else {
      std::memcpy(indices.data(), pixels, count);
    }
    int code = 0;
    GifFileType* gif = EGifOpen(&out.Bytes, WriteToVector, &code);
    if (!gif) {
      out.Error = "cannot encode a GIF frame: " + GifWhy(code);
      return;
    }
    const ColourMap global = MakeMap(GlobalColours(Info_.Format));
    bool ok = EGifPutScreenDesc(gif, Info_.Width, Info_.Height, 8, 0, global.get()) == GIF_OK;
    // What the screen description wrote is this encoder's own header: only
    // the frame's blocks after it go into the file.
    const std::size_t start = out.Bytes.size();
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = FrameDelay(index, Info_.Fps, 100);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extLength = EGifGCBToExtension(&control, extension);
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extLength), extension) == GIF_OK;
    ok = ok && EGifPutImageDesc(gif, 0, 0, Info_.Width, Info_.Height, false, local.get()) == GIF_OK;
    for (int y = 0; ok && y < Info_.Height; ++y)
      ok = EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * Info_.Width, Info_.Width) == GIF_OK;
    const std::size_t end = out.Bytes.size();
    const int failure = gif->Error;
    EGifCloseFile(gif, nullptr);
    if (!ok) {
      out.Error = "cannot encode a GIF frame: " + GifWhy(failure);
      out.Bytes.clear();
      return;
    }
    out.Bytes.resize(end);
    out.Bytes.erase(out.Bytes.begin(), out.Bytes.begin() + static_cast<long>(start));
  }

  bool Put(EncodedFrame& frame, std::string& error) override {
    if (!frame.Error.empty()) {
      error = "'" + Path_ + "': " + frame.Error;
      return false;
    }
    if (!Write(frame.Bytes, error)) return false;
    ++Put_;
    return true;
  }

  bool Finish(std::string& error) override {
    if (!AllFramesPut(error)) return false;
    // Closing writes the trailer byte through the target.
    int code = GIF_OK;
    const bool closed = EGifCloseFile(Gif_, &code) == GIF_OK;
    Gif_ = nullptr;
    if (!closed) {
      error = Target_->WriteError();
      if (error.empty()) error = "cannot write '" + Path_ + "': " + GifWhy(code);
      return false;
    }
    return CommitTarget(error);
  }

 private:
  bool Fail(const std::string& what, int code, std::string& error) {
    error = Target_->WriteError();
    if (error.empty()) error = what + " '" + Path_ + "': " + GifWhy(code);
    return false;
  }

  GifFileType* Gif_ = nullptr;
};

}  // namespace

std::unique_ptr<AnimationWriter> MakeGifWriter(const std::string& path, const AnimationInfo& info, OpenOutput open) {
  return std::make_unique<GifWriter>(path, info, std::move(open));
}

}  // namespace px::animation
