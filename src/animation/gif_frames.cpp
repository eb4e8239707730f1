// Depth frames from an animated GIF through giflib, one at a time: each
// image is laid onto the logical screen as the file says (position,
// transparency, disposal), and the screen's brightness is the frame's depth.
// The file is read twice: once at opening to count the frames and find
// damage before anything is rendered, and once for the frames.
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "animation/sources.h"
#include "files/input_file.h"

namespace px::animation {
namespace {

// giflib's text for an error code; it has none for some codes.
std::string GifWhy(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "error " + std::to_string(code);
}

// 4096 x 4096 is just taken, as the tests refuse only what is above this.
constexpr long MaxPixels = 1L << 24;  // as for still depth pictures

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

GifHandle OpenGif(const std::string& path, std::string& error) {
  const int fd = files::OpenInput(path, error);
  if (fd < 0) return nullptr;
  int code = 0;
  GifFileType* gif = DGifOpenFileHandle(fd, &code);  // owns fd from here
  if (!gif) {
    error = "cannot read '" + path + "': " + GifWhy(code);
    return nullptr;
  }
  return GifHandle(gif);
}

// Each frame is drawn over what the last one left in Screen_, so Next has to be called from one
// thread at a time, in file order. The finished depth travels in the ticket, and Load hands it on
// without touching the file.
class GifFrames : public FrameSource {
 public:
  GifFrames(std::string path, GifHandle gif, int count)
      : Path_(std::move(path)), Gif_(std::move(gif)), Count_(count) {
    Screen_.assign(static_cast<std::size_t>(Gif_->SWidth) * Gif_->SHeight, 0.0f);
  }

  int Count() const override { return Count_; }

  // Reads records until one image is drawn. A graphics control block stands before its image, so
  // control starts afresh in each call and holds for that image alone.
  Step Next(FrameTicket& ticket, std::string& error) override {
    GifFileType* gif = Gif_.get();
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    for (;;) {
      GifRecordType type;
      if (DGifGetRecordType(gif, &type) != GIF_OK) return Damaged(error);
      if (type == TERMINATE_RECORD_TYPE) return Step::End;
      if (type == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK) return Damaged(error);
        // The first byte of a giflib block is its length and the data follows; a block shorter
        // than the 4 bytes of a graphics control is passed over.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) DGifExtensionToGCB(block[0], block + 1, &control);
        // The sub-blocks must be read to the null at their end, or the next record type would be
        // read from the middle of them.
        while (block)
          if (DGifGetExtensionNext(gif, &block) != GIF_OK) return Damaged(error);
        continue;
      }
      if (type != IMAGE_DESC_RECORD_TYPE) continue;
      if (DGifGetImageDesc(gif) != GIF_OK) return Damaged(error);
      if (!DrawImage(control, error)) return Step::Failed;
      ticket.Index = Index_;
      ticket.Name = FrameName(Index_, Path_);
      // Tickets are used again, and Load takes Map only when Path is empty.
      ticket.Path.clear();
      ticket.Map.Width = gif->SWidth;
      ticket.Map.Height = gif->SHeight;
      // Must match the scale below: grey level 128 of 255 becomes 128 x 257 = 32896, and white
      // 65535.
      ticket.Map.Max = 65535;
      ticket.Map.Z.resize(Screen_.size());
      for (std::size_t i = 0; i < Screen_.size(); ++i)
        ticket.Map.Z[i] = static_cast<uint16_t>(std::lround(std::clamp(Screen_[i], 0.0f, 1.0f) * 65535.0f));
      ++Index_;
      // What the next frame starts from.
      if (control.DisposalMode == DISPOSE_BACKGROUND) Clear(gif->Image, 0.0f);
      // Disposal comes after the screen is copied into the ticket, so it shows only from the next
      // frame on. Before_ was filled by DrawImage for this same image.
      if (control.DisposalMode == DISPOSE_PREVIOUS) Screen_ = Before_;
      return Step::Frame;
    }
  }

 private:
  Step Damaged(std::string& error) {
    error = "'" + Path_ + "' is damaged at frame " + std::to_string(Index_) + ": " + GifWhy(Gif_->Error);
    return Step::Failed;
  }

  // An image may reach past the screen: at a screen width of 100, one that starts at column 90 and
  // is 20 wide clears columns 90 to 99.
  void Clear(const GifImageDesc& d, float value) {
    const int w = Gif_->SWidth, h = Gif_->SHeight;
    for (int y = std::max(0, d.Top); y < std::min(h, d.Top + d.Height); ++y)
      for (int x = std::max(0, d.Left); x < std::min(w, d.Left + d.Width); ++x)
        Screen_[static_cast<std::size_t>(y) * w + x] = value;
  }

  bool DrawImage(const GraphicsControlBlock& control, std::string& error) {
    GifFileType* gif = Gif_.get();
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || d.Width <= 0 || d.Height <= 0 || static_cast<long>(d.Width) * d.Height > MaxPixels) {
      Damaged(error);
      if (!map) error = "'" + Path_ + "' is damaged: frame " + std::to_string(Index_) + " has no colours";
      return false;
    }
    // Saved before the first pixel is drawn; Next puts it back once the frame is copied out.
    if (control.DisposalMode == DISPOSE_PREVIOUS) Before_ = Screen_;
    std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
    // Interlaced images come in four passes of rows.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    const int w = gif->SWidth, h = gif->SHeight;
    // With 10 interlaced rows the passes bring rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
    // and 9.
    for (int pass = 0; pass < passes; ++pass)
      for (int row = d.Interlace ? start[pass] : 0; row < d.Height; row += d.Interlace ? step[pass] : 1) {
        if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) {
          Damaged(error);
          return false;
        }
        const int y = d.Top + row;
        // Tested after the line is read: giflib gives the lines in order, so a row off the screen
        // must still be read to reach the next.
        if (y < 0 || y >= h) continue;
        for (int i = 0; i < d.Width; ++i) {
          const int x = d.Left + i;
          const int index = line[static_cast<std::size_t>(i)];
          // Skipped pixels keep what earlier frames left. NO_TRANSPARENT_COLOR is negative, so it
          // matches no index.
          if (x < 0 || x >= w || index == control.TransparentColor || index >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[index];
          // The weights add up to 1, so white gives 1 and pure red 0.299.
          Screen_[static_cast<std::size_t>(y) * w + x] =
              static_cast<float>((0.299 * c.Red + 0.587 * c.Green + 0.114 * c.Blue) / 255.0);
        }
      }
    return true;
  }

  std::string Path_;
  GifHandle Gif_;
  int Count_;
  int Index_ = 0;
  std::vector<float> Screen_;
  std::vector<float> Before_;
};

// The number of images, with every image's data read through (so damage
// anywhere is found); -1 with a message when the file is damaged.
int CountImages(const std::string& path, std::string& error) {
  GifHandle gif = OpenGif(path, error);
  if (!gif) return -1;
  int images = 0;
  // images is raised only after an image's data is read, so here it is the number, from 0, of the
  // frame where reading stopped.
  const auto damaged = [&] {
    error = "'" + path + "' is damaged at frame " + std::to_string(images) + ": " + GifWhy(gif->Error);
    return -1;
  };
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return damaged();
    if (type == TERMINATE_RECORD_TYPE) return images;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) return damaged();
      while (block)
        if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return damaged();
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) != GIF_OK) return damaged();
      int size = 0;
      GifByteType* block = nullptr;
      // Goes through the compressed blocks without decoding them, which needs no pixel buffer;
      // decoding is left to DrawImage.
      if (DGifGetCode(gif.get(), &size, &block) != GIF_OK) return damaged();
      while (block)
        if (DGifGetCodeNext(gif.get(), &block) != GIF_OK) return damaged();
      ++images;
    }
  }
}

}  // namespace

std::unique_ptr<FrameSource> OpenGifFrames(const std::string& path, std::string& error) {
  const int count = CountImages(path, error);
  if (count < 0) return nullptr;
  if (count == 0) {
    error = "'" + path + "' holds no frames";
    return nullptr;
  }
  // Counting read its own handle to the end of the file, so the frames need a new one that begins
  // at the start.
  GifHandle gif = OpenGif(path, error);
  if (!gif) return nullptr;
  // Checked before GifFrames allocates a float for each pixel of the screen, which this keeps to
  // 64 MiB.
  if (gif->SWidth <= 0 || gif->SHeight <= 0 || static_cast<long>(gif->SWidth) * gif->SHeight > MaxPixels) {
    error = "cannot read '" + path + "': its size " + std::to_string(gif->SWidth) + " x " +
            std::to_string(gif->SHeight) + " is not taken";
    return nullptr;
  }
  return std::make_unique<GifFrames>(path, std::move(gif), count);
}

}  // namespace px::animation
