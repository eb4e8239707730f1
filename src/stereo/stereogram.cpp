#include "stereo/stereogram.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "stereo/guides.h"
#include "stereo/picture_colours.h"
#include "stereo/row_painter.h"
#include "stereo/texture_fit.h"

namespace px::stereo {
namespace {

// What the bands in flight may take together: each worker's chains and
// scratch space, and the ring of finished bands. More threads than fit are
// not started, so memory stays bounded whatever --threads asks for; the
// picture is the same for any number of them.
constexpr std::size_t MemoryBudget = std::size_t{1} << 30;

// A generous estimate of one worker's memory: the padded depth row and its
// two bounds (2 + 8 + 8 bytes a column), the chains (4 + 4), and the
// pattern, values, dots and filter scratch of the row (up to 32).
std::size_t PainterBytes(const StereogramSettings& s, const DepthTables& tables) {
  const std::size_t wide = static_cast<std::size_t>(s.Width) * static_cast<std::size_t>(std::max(1, s.Oversample));
  const std::size_t padded = wide + 2 * static_cast<std::size_t>(tables.Reach + 2);
  return padded * 18 + wide * 40;
}

// One band's pixels and its encoded bytes, which may come out a little
// larger than the pixels.
std::size_t SlotBytes(const StereogramSettings& s, PixelFormat format, int rows) {
  return 2 * static_cast<std::size_t>(s.Width) * BytesPerPixel(format) * static_cast<std::size_t>(rows) + 4096;
}

struct Band {
  std::vector<uint8_t> Pixels;
  EncodedBand Encoded;
  bool Ready = false;
};

// Bands move through a ring of slots: workers take the next band number and
// wait while its slot still holds a band the writer has not put out; the
// writer takes the bands in order.
class Pipeline {
 public:
  Pipeline(const DepthMap& map, const StereogramSettings& s, RasterEncoder& encoder)
      : Map_(map),
        S_(WithFittedTexture(s, Fitted_)),
        Encoder_(encoder),
        Tables_(MakeTables(BuiltGeometry(s))),
        Raster_(PictureRaster(s)),
        Format_(Raster_.Format) {
    Rows_ = BandRows(s.Width);
    Bands_ = (s.Height + Rows_ - 1) / Rows_;
    Threads_ = std::clamp(s.Threads, 1, std::max(1, Bands_));
    // Each worker with its own painter and three slots of the ring; as many
    // as the budget holds, and always one.
    const std::size_t perWorker = PainterBytes(s, Tables_) + 3 * SlotBytes(s, Format_, Rows_);
    Threads_ = std::clamp(static_cast<int>(std::min<std::size_t>(MemoryBudget / perWorker, INT32_MAX)), 1, Threads_);
    Slots_.resize(static_cast<std::size_t>(Threads_ == 1 ? 1 : Threads_ * 3));
  }

  bool Run(ByteSink& sink, const std::function<void(int)>& progress, std::string& error) {
    bool ok = sink.Write(Encoder_.Header());
    if (ok && S_.Guides) {
      Band& guides = Slots_[0];
      guides.Pixels = GuidePixels(S_, Raster_);
      Encoder_.EncodeBand(guides.Pixels.data(), GuideRows(S_), false, guides.Encoded);
      Encoder_.Account(guides.Encoded);
      ok = sink.Write(guides.Encoded.Bytes);
    }
    if (Threads_ == 1) {
      RowPainter painter(Map_, S_, Tables_, Format_);
      Band& band = Slots_[0];
      for (int b = 0; ok && b < Bands_; ++b) {
        Build(painter, b, band);
        ok = Put(band, sink, progress, b);
      }
    } else if (ok) {
      std::vector<std::thread> workers;
      // The workers must be stopped and joined whatever happens here.
      try {
        for (int i = 0; i < Threads_; ++i) workers.emplace_back([this] { Work(); });
        for (int b = 0; ok && b < Bands_; ++b) {
          Band& band = Slots_[static_cast<std::size_t>(b) % Slots_.size()];
          {
            std::unique_lock lock(Mutex_);
            Changed_.wait(lock, [&] { return band.Ready || Failed_; });
            if (Failed_) break;
          }
          ok = Put(band, sink, progress, b);
          {
            std::lock_guard lock(Mutex_);
            band.Ready = false;
            ++Written_;
          }
          Changed_.notify_all();
        }
      } catch (const std::exception& e) {
        ok = false;
        error = std::string("the picture could not be written: ") + e.what();
      }
      {
        std::lock_guard lock(Mutex_);
        if (!ok) Failed_ = true;
        Stop_ = true;
      }
      Changed_.notify_all();
      for (std::thread& t : workers) t.join();
      if (!WorkerError_.empty()) {
        error = WorkerError_;
        return false;
      }
      if (!error.empty()) return false;
    }
    if (ok) ok = sink.Write(Encoder_.Trailer());
    if (!ok) error = "the output could not be written";
    return ok;
  }

 private:
  void Build(RowPainter& painter, int b, Band& band) {
    const int first = b * Rows_;
    const int rows = std::min(Rows_, S_.Height - first);
    const std::size_t rowBytes = static_cast<std::size_t>(S_.Width) * BytesPerPixel(Format_);
    band.Pixels.resize(rowBytes * static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) painter.Paint(first + r, band.Pixels.data() + rowBytes * static_cast<std::size_t>(r));
    Encoder_.EncodeBand(band.Pixels.data(), rows, b == Bands_ - 1, band.Encoded);
  }

  bool Put(Band& band, ByteSink& sink, const std::function<void(int)>& progress, int b) {
    Encoder_.Account(band.Encoded);
    if (!sink.Write(band.Encoded.Bytes)) return false;
    if (progress) progress(std::min(S_.Height, (b + 1) * Rows_));
    return true;
  }

  void Work() {
    try {
      RowPainter painter(Map_, S_, Tables_, Format_);
      for (;;) {
        int b = 0;
        {
          std::unique_lock lock(Mutex_);
          Changed_.wait(lock, [&] {
            return Stop_ || Failed_ || Next_ >= Bands_ || Next_ < Written_ + static_cast<int>(Slots_.size());
          });
          if (Stop_ || Failed_ || Next_ >= Bands_) return;
          b = Next_++;
        }
        Band& band = Slots_[static_cast<std::size_t>(b) % Slots_.size()];
        Build(painter, b, band);
        {
          std::lock_guard lock(Mutex_);
          band.Ready = true;
        }
        Changed_.notify_all();
      }
    } catch (const std::exception& e) {
      {
        std::lock_guard lock(Mutex_);
        Failed_ = true;
        if (WorkerError_.empty()) WorkerError_ = std::string("the picture could not be built: ") + e.what();
      }
      Changed_.notify_all();
    }
  }

  // The settings with the texture, if any, scaled to its tile once for all
  // threads.
  static StereogramSettings WithFittedTexture(const StereogramSettings& s, ColourTexture& fitted) {
    StereogramSettings own = s;
    if (s.Dots.What == Pattern::Kind::Texture && s.Dots.Fit != Pattern::TileFit::Own) {
      fitted = FitTexture(*s.Dots.Texture, TileWidth(s.Dots, s.Geo), s.Height);
      own.Dots.Texture = &fitted;
    }
    return own;
  }

  const DepthMap& Map_;
  ColourTexture Fitted_;  // before S_, which may point at it
  const StereogramSettings S_;
  RasterEncoder& Encoder_;
  DepthTables Tables_;
  RasterInfo Raster_;
  PixelFormat Format_;
  int Rows_ = 1;
  int Bands_ = 0;
  int Threads_ = 1;
  std::vector<Band> Slots_;

  std::mutex Mutex_;
  std::condition_variable Changed_;
  int Next_ = 0;      // the next band a worker takes
  int Written_ = 0;   // bands put out
  bool Failed_ = false;
  bool Stop_ = false;
  std::string WorkerError_;
};

}  // namespace

RasterInfo PictureRaster(const StereogramSettings& s) {
  RasterInfo info;
  info.Width = s.Width;
  info.Height = s.Height + GuideRows(s);
  info.Dpi = s.Geo.Dpi;
  if (s.Indexed) {
    PictureColours colours = ColoursOf(s);
    if (!colours.Palette.empty()) {
      info.Format = PixelFormat::Indexed;
      info.Palette = std::move(colours.Palette);
      return info;
    }
  }
  if (s.ColourOutput || s.Dots.IsColour() || s.Glasses != Anaglyph::None)
    info.Format = PixelFormat::Rgb8;
  else if (s.Dots.What == Pattern::Kind::Grey || s.Oversample > 1)
    info.Format = PixelFormat::Grey8;
  else
    info.Format = PixelFormat::Bilevel;
  return info;
}

int BandRows(int width) { return std::clamp((1 << 18) / std::max(1, width), 1, 64); }

bool RenderStereogram(const DepthMap& map, const StereogramSettings& settings, RasterEncoder& encoder,
                      ByteSink& sink, const std::function<void(int)>& progress, std::string& error) {
  if (std::string why = CheckStereogram(map, settings); !why.empty()) {
    error = why;
    return false;
  }
  try {
    Pipeline pipeline(map, settings, encoder);
    return pipeline.Run(sink, progress, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  } catch (const std::exception& e) {
    error = std::string("the picture could not be built: ") + e.what();
    return false;
  }
}

}  // namespace px::stereo
