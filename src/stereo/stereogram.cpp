#include "stereo/stereogram.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <stdexcept>
#include <mutex>
#include <utility>
#include <vector>

#include "stereo/band_stream.h"
#include "stereo/guides.h"
#include "stereo/picture_colours.h"
#include "stereo/row_painter.h"
#include "stereo/sample_buffer.h"
#include "stereo/texture_fit.h"
#include "stereo/worker_threads.h"

namespace px::stereo {
namespace {

// What the bands in flight may take together: each worker's chains and
// scratch space, and the ring of finished bands. More threads than fit are
// not started, so memory stays bounded whatever --threads asks for; the
// picture is the same for any number of them.
constexpr std::size_t MemoryBudget = std::size_t{1} << 30;

// Parts a band of oversampled rows is painted in: eight rows of an A4 band
// (about 0.3 ms on 15 threads), so that the threads finish within half a
// millisecond of each other.
constexpr int PartsPerBand = 8;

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

// Room for pixels that are always written before they are read, made
// without zeroing: a band's fresh pages are first touched by the threads
// that paint its rows, side by side, not all by the one thread that takes
// the band under the lock (which, zeroing them, held every thread up).
using PixelRoom = ByteSamples;

// A finished band waiting in the ring: its encoded bytes only. The pixels
// and the encoder's working memory (raw rows, compressor state) stay with
// the thread that builds, so they are as many as the threads, not the slots.
struct Band {
  EncodedBand Encoded;
  bool Ready = false;
  // A band painted in parts: its rows, shared by the threads that paint
  // them, while it is being made, and the parts done.
  PixelRoom Pixels;
  int PartsDone = 0;
};

// What one building thread keeps from band to band.
struct Builder {
  Builder(const DepthMap& map, const StereogramSettings& s, const DepthTables& tables, PixelFormat format)
      : Painter(map, s, tables, format) {}
  RowPainter Painter;
  PixelRoom Pixels;
  EncodedBand Work;
};

// Bands move through a ring of slots: building threads take the next band
// number while its slot is free, and the writer puts the bands out in order.
// The writer builds bands too while the one it waits for is not done, so
// Threads is the number of busy threads, the writer's work counted. Each
// change wakes the one thread that waits for it: a finished band the
// writer, a freed slot one builder.
class Pipeline {
 public:
  Pipeline(const DepthMap& map, const StereogramSettings& s, RasterEncoder& encoder)
      : Map_(map),
        S_(WithFittedTexture(s, Fitted_)),
        Encoder_(encoder),
        Tables_(MakeTables(BuiltGeometry(s))),
        Raster_(PictureRaster(s)),
        Format_(Raster_.Format) {
    if (S_.Dots.Texture == &Fitted_) {
      Original_ = s.Dots.Texture;
      Strips_ = (Fitted_.Height + StripRows - 1) / StripRows;
      StripState_.assign(static_cast<std::size_t>(Strips_), StripState::Waiting);
      StripMade_ = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(Strips_));
    }
    Rows_ = BandRows(s.Width, BandStream(Raster_).RowBytes());
    Bands_ = (s.Height + Rows_ - 1) / Rows_;
    Threads_ = std::clamp(s.Threads, 1, std::max(1, Bands_));
    // Each thread with its own painter, three slots of the ring and the
    // pixels of a band painted in parts; as many as the budget holds, and
    // always one.
    const std::size_t perWorker = PainterBytes(s, Tables_) + 4 * SlotBytes(s, Format_, Rows_);
    Threads_ = std::clamp(static_cast<int>(std::min<std::size_t>(MemoryBudget / perWorker, INT32_MAX)), 1, Threads_);
    Slots_.resize(static_cast<std::size_t>(Threads_ == 1 ? 1 : Threads_ * 3));
    // Oversampled rows cost several times a plain row: bands of them, split
    // in parts that any thread paints, leave less idle at the end. The band
    // is still encoded whole, by the thread that paints its last part, so
    // the bytes are the same. (Textured rows gain nothing: their colour
    // rows cost as much to encode as to paint, and encoding stays whole.)
    if (Threads_ > 1 && s.Oversample > 1) Parts_ = std::min(PartsPerBand, Rows_);
    Units_ = Bands_ * Parts_;
  }

  bool Run(ByteSink& sink, const std::function<void(int)>& progress, std::string& error) {
    bool ok = true;
    if (Threads_ == 1) {
      ok = WriteHead(sink);
      Builder own(Map_, S_, Tables_, Format_);
      Band& band = Slots_[0];
      for (int b = 0; ok && b < Bands_; ++b) {
        Build(own, b, band);
        ok = Put(band, sink, progress, b);
      }
    } else {
      std::vector<WorkerTask> workers;
      // The workers must be stopped and finished whatever happens here.
      try {
        // Handed out first, to threads that wait for work (started ahead,
        // or now): the first ones build while the head of the file is
        // written.
        Kept_.resize(static_cast<std::size_t>(Threads_));
        workers.reserve(static_cast<std::size_t>(Threads_));
        for (int i = 1; i < Threads_; ++i)
          workers.push_back(RunOnWorker([this, i] { Work(Kept_[static_cast<std::size_t>(i)]); }));
        ok = WriteHead(sink);
        Builder own(Map_, S_, Tables_, Format_);
        for (int b = 0; ok && b < Bands_; ++b) {
          Band& band = Slot(b);
          if (!AwaitOrHelp(own, band)) break;
          ok = Put(band, sink, progress, b);
          {
            std::lock_guard lock(Mutex_);
            band.Ready = false;
            ++Written_;
          }
          SlotFreed_.notify_one();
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
      SlotFreed_.notify_all();
      for (WorkerTask& t : workers) t.Finish();
      if (!WorkerError_.empty()) {
        error = WorkerError_;
        return false;
      }
      if (Failed_ && error.empty()) ok = false;
      if (!error.empty()) return false;
    }
    if (ok) ok = sink.Write(Encoder_.Trailer());
    if (!ok) error = "the output could not be written";
    return ok;
  }

 private:
  // The file's head and the guides above the picture, if any.
  bool WriteHead(ByteSink& sink) {
    bool ok = sink.Write(Encoder_.Header());
    if (ok && S_.Guides) {
      EncodedBand guides;
      const std::vector<uint8_t> pixels = GuidePixels(S_, Raster_);
      Encoder_.EncodeBand(pixels.data(), GuideRows(S_), false, guides);
      Encoder_.Account(guides);
      ok = sink.Write(guides.Bytes);
    }
    return ok;
  }

  Band& Slot(int b) { return Slots_[static_cast<std::size_t>(b) % Slots_.size()]; }

  // Under the lock: a unit (a band, or a part of one) may be taken, its
  // band's slot free.
  bool CanTake() const { return Next_ < Units_ && Next_ / Parts_ < Written_ + static_cast<int>(Slots_.size()); }

  // Under the lock: the next unit. The first part of a band brings the
  // room its parts are painted in.
  int Take() {
    const int unit = Next_++;
    if (Parts_ > 1 && unit % Parts_ == 0) {
      Band& band = Slot(unit / Parts_);
      if (!Spare_.empty()) {
        band.Pixels.swap(Spare_.back());
        Spare_.pop_back();
      }
      const int rows = std::min(Rows_, S_.Height - unit / Parts_ * Rows_);
      band.Pixels.resize(RowBytes() * static_cast<std::size_t>(rows));
      band.PartsDone = 0;
    }
    return unit;
  }

  std::size_t RowBytes() const { return static_cast<std::size_t>(S_.Width) * BytesPerPixel(Format_); }

  // Builds a unit; true when that finished its band.
  bool BuildUnit(Builder& builder, int unit) {
    const int b = unit / Parts_;
    Band& band = Slot(b);
    if (Parts_ == 1) {
      Build(builder, b, band);
      return true;
    }
    const int first = b * Rows_;
    const int rows = std::min(Rows_, S_.Height - first);
    const int per = (Rows_ + Parts_ - 1) / Parts_;
    const int from = std::min(rows, unit % Parts_ * per), to = std::min(rows, from + per);
    const std::size_t rowBytes = RowBytes();
    for (int r = from; r < to; ++r) PaintRow(builder, first + r, band.Pixels.data() + rowBytes * static_cast<std::size_t>(r));
    {
      std::lock_guard lock(Mutex_);
      if (++band.PartsDone < Parts_) return false;
    }
    // The last part done: the band is encoded here, as a band built whole.
    EncodedBand& work = builder.Work;
    if (Encoder_.TakesRows()) {
      for (int r = 0; r < rows; ++r) Encoder_.TakeRow(band.Pixels.data() + rowBytes * static_cast<std::size_t>(r), r, work);
      Encoder_.EncodeBand(nullptr, rows, b == Bands_ - 1, work);
    } else {
      Encoder_.EncodeBand(band.Pixels.data(), rows, b == Bands_ - 1, work);
    }
    band.Encoded.Bytes.swap(work.Bytes);
    band.Encoded.Check = work.Check;
    band.Encoded.RawLength = work.RawLength;
    std::lock_guard lock(Mutex_);
    Spare_.push_back(std::move(band.Pixels));
    band.Pixels = {};
    return true;
  }

  // The writer's wait for band: while it is not done, the writer builds the
  // next free band itself. False when a worker failed.
  bool AwaitOrHelp(Builder& own, Band& band) {
    for (;;) {
      int mine = 0;
      {
        std::unique_lock lock(Mutex_);
        BandDone_.wait(lock, [&] { return band.Ready || Failed_ || CanTake(); });
        if (Failed_) return false;
        if (band.Ready) return true;
        mine = Take();
      }
      if (!BuildUnit(own, mine)) continue;
      std::lock_guard lock(Mutex_);
      Slot(mine / Parts_).Ready = true;
    }
  }

  void Build(Builder& builder, int b, Band& band) {
    const int first = b * Rows_;
    const int rows = std::min(Rows_, S_.Height - first);
    const std::size_t rowBytes = static_cast<std::size_t>(S_.Width) * BytesPerPixel(Format_);
    EncodedBand& work = builder.Work;
    if (Encoder_.TakesRows()) {
      // Each row packed as soon as it is painted: a thread holds one row of
      // pixels, not a band of them.
      builder.Pixels.resize(rowBytes);
      for (int r = 0; r < rows; ++r) {
        PaintRow(builder, first + r, builder.Pixels.data());
        Encoder_.TakeRow(builder.Pixels.data(), r, work);
      }
      Encoder_.EncodeBand(nullptr, rows, b == Bands_ - 1, work);
    } else {
      builder.Pixels.resize(rowBytes * static_cast<std::size_t>(rows));
      for (int r = 0; r < rows; ++r)
        PaintRow(builder, first + r, builder.Pixels.data() + rowBytes * static_cast<std::size_t>(r));
      Encoder_.EncodeBand(builder.Pixels.data(), rows, b == Bands_ - 1, work);
    }
    // The slot takes the bytes; its old buffer is the next band's room.
    band.Encoded.Bytes.swap(work.Bytes);
    band.Encoded.Check = work.Check;
    band.Encoded.RawLength = work.RawLength;
  }

  bool Put(Band& band, ByteSink& sink, const std::function<void(int)>& progress, int b) {
    Encoder_.Account(band.Encoded);
    if (!sink.Write(band.Encoded.Bytes)) return false;
    if (progress) progress(std::min(S_.Height, (b + 1) * Rows_));
    return true;
  }

  // A worker's builder is kept after its work ends and freed with the
  // pipeline, once only one thread is left: freeing large blocks while
  // many threads run makes the kernel stop them all (to forget the pages
  // unmapped), and 14 threads ending together took milliseconds so.
  void Work(std::unique_ptr<Builder>& kept) {
    try {
      kept = std::make_unique<Builder>(Map_, S_, Tables_, Format_);
      Builder& builder = *kept;
      for (;;) {
        int unit = 0;
        {
          std::unique_lock lock(Mutex_);
          // Once every unit is handed out there is nothing more to wait for:
          // the thread is done, and the pipeline's end need not wake it.
          SlotFreed_.wait(lock, [&] { return Stop_ || Failed_ || CanTake() || Next_ == Units_; });
          if (Stop_ || Failed_ || Next_ == Units_) return;
          unit = Take();
        }
        if (!BuildUnit(builder, unit)) continue;
        const int b = unit / Parts_;
        bool awaited = false;
        {
          std::lock_guard lock(Mutex_);
          Slot(b).Ready = true;
          awaited = b == Written_;
        }
        if (awaited) BandDone_.notify_one();
      }
    } catch (const std::exception& e) {
      {
        std::lock_guard lock(Mutex_);
        Failed_ = true;
        if (WorkerError_.empty()) WorkerError_ = std::string("the picture could not be built: ") + e.what();
      }
      BandDone_.notify_all();
      SlotFreed_.notify_all();
    }
  }

  // The settings with the texture, if any, scaled to its tile: the room for
  // it here, its rows made in strips as the rows of the picture first need
  // them, by whichever thread gets there first.
  static StereogramSettings WithFittedTexture(const StereogramSettings& s, ColourTexture& fitted) {
    StereogramSettings own = s;
    if (s.Dots.What == Pattern::Kind::Texture && s.Dots.Fit != Pattern::TileFit::Own) {
      fitted = FittedFrame(*s.Dots.Texture, TileWidth(s.Dots, s.Geo), s.Height);
      own.Dots.Texture = &fitted;
    }
    return own;
  }

  // Row y of the picture, its texture rows made first if they are not yet.
  void PaintRow(Builder& builder, int y, uint8_t* out) {
    if (Strips_ > 0) NeedTextureRow(y % Fitted_.Height);
    builder.Painter.Paint(y, out);
  }

  void NeedTextureRow(int row) {
    const int strip = row / StripRows;
    if (StripMade_[static_cast<std::size_t>(strip)].load(std::memory_order_acquire)) return;
    {
      std::unique_lock lock(Mutex_);
      for (;;) {
        const StripState state = StripState_[static_cast<std::size_t>(strip)];
        if (state == StripState::Made) return;
        if (state == StripState::Failed) throw std::runtime_error("the texture could not be fitted");
        if (state == StripState::Waiting) break;
        StripDone_.wait(lock);
      }
      StripState_[static_cast<std::size_t>(strip)] = StripState::Making;
    }
    std::exception_ptr failed;
    try {
      const int y0 = strip * StripRows, y1 = std::min(Fitted_.Height, y0 + StripRows);
      FitTextureRows(*Original_, TileWidth(S_.Dots, S_.Geo), Fitted_, y0, y1);
    } catch (...) {
      failed = std::current_exception();
    }
    {
      std::lock_guard lock(Mutex_);
      StripState_[static_cast<std::size_t>(strip)] = failed ? StripState::Failed : StripState::Made;
      if (!failed) StripMade_[static_cast<std::size_t>(strip)].store(true, std::memory_order_release);
    }
    StripDone_.notify_all();
    if (failed) std::rethrow_exception(failed);
  }

  const DepthMap& Map_;
  ColourTexture Fitted_;  // before S_, which may point at it
  // The texture's rows are made in strips of so many, each once.
  static constexpr int StripRows = 16;
  enum class StripState : uint8_t { Waiting, Making, Made, Failed };
  const ColourTexture* Original_ = nullptr;  // the texture as given, when fitted here
  int Strips_ = 0;
  std::vector<StripState> StripState_;               // under the lock
  std::unique_ptr<std::atomic<bool>[]> StripMade_;   // read without it once made
  std::condition_variable StripDone_;
  const StereogramSettings S_;
  RasterEncoder& Encoder_;
  DepthTables Tables_;
  RasterInfo Raster_;
  PixelFormat Format_;
  int Rows_ = 1;
  int Bands_ = 0;
  int Threads_ = 1;
  std::vector<Band> Slots_;
  std::vector<std::unique_ptr<Builder>> Kept_;  // the workers' builders, by worker

  std::mutex Mutex_;
  std::condition_variable BandDone_;   // the writer waits here
  std::condition_variable SlotFreed_;  // builders wait here
  int Parts_ = 1;     // parts a band is painted in
  int Units_ = 0;     // bands times parts
  std::vector<PixelRoom> Spare_;  // rooms of bands painted in parts, for the next ones
  int Next_ = 0;      // the next unit a thread takes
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

int BandRows(int width, std::size_t rowBytes) {
  const std::size_t byWidth = (std::size_t{1} << 18) / static_cast<std::size_t>(std::max(1, width));
  const std::size_t byBytes = (std::size_t{1} << 17) / std::max<std::size_t>(1, rowBytes);
  return static_cast<int>(std::clamp<std::size_t>(std::min(byWidth, byBytes), 1, 64));
}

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
