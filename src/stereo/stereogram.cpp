#include "stereo/stereogram.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "stereo/anaglyph_row.h"
#include "stereo/row_builder.h"

namespace px::stereo {
namespace {

Geometry Oversampled(const Geometry& g, int factor) {
  Geometry o = g;
  o.Dpi = g.Dpi * factor;
  return o;
}

// One pixel in the output's format from a 0xRRGGBB value (grey in all three).
inline uint8_t* Store(uint32_t v, PixelFormat format, uint8_t* out) {
  switch (format) {
    case PixelFormat::Bilevel: *out++ = static_cast<uint8_t>((v & 0xFF) >= 128); break;
    case PixelFormat::Grey8: *out++ = static_cast<uint8_t>(v); break;
    case PixelFormat::Rgb8:
      *out++ = static_cast<uint8_t>(v >> 16);
      *out++ = static_cast<uint8_t>(v >> 8);
      *out++ = static_cast<uint8_t>(v);
      break;
  }
  return out;
}

// What one thread needs to build rows: its own chains and scratch space.
class RowPainter {
 public:
  RowPainter(const DepthMap& map, const StereogramSettings& s, const DepthTables& tables, PixelFormat format)
      : S_(s),
        Format_(format),
        Wide_(s.Width * s.Oversample),
        Sampler_(map, s.Width, s.Height, s.DepthScaling, s.InvertDepth, s.Cross,
                 s.Glasses == Anaglyph::None ? s.Oversample : 1),
        Builder_(tables, s.Glasses == Anaglyph::None ? Wide_ : 1, s.HiddenSurface) {
    if (s.Glasses != Anaglyph::None) {
      Anaglyph_ = std::make_unique<AnaglyphRow>(s.Geo, s.Width);
      Left_.resize(static_cast<std::size_t>(s.Width));
      Right_.resize(static_cast<std::size_t>(s.Width));
    } else if (!PlainDots()) {
      Pattern_.resize(static_cast<std::size_t>(s.Width));
      Values_.resize(static_cast<std::size_t>(Wide_));
    } else {
      Dots_.resize(static_cast<std::size_t>(s.Width));
    }
  }

  void Paint(int y, uint8_t* out) {
    RowRandom rng(S_.Seed, static_cast<uint64_t>(y));
    if (Anaglyph_) return PaintAnaglyph(y, out, rng);
    Sampler_.Row(y, Builder_.Levels(), Scratch_);
    Builder_.Link(rng);
    if (PlainDots()) {
      // Black and white dots at the output's own resolution: one byte a dot.
      uint8_t* dots = Format_ == PixelFormat::Bilevel ? out : Dots_.data();
      Builder_.ColourDots(S_.Dots.Density, rng, dots);
      if (Format_ != PixelFormat::Bilevel)
        for (int x = 0; x < S_.Width; ++x) out = Store(dots[x] ? 0xFFFFFFu : 0, Format_, out);
      return;
    }
    PatternRow(S_.Dots, y, S_.Width, rng, Pattern_.data());
    Builder_.ColourPattern(Pattern_.data(), S_.Oversample, Values_.data());
    FilterDown(out);
  }

 private:
  bool PlainDots() const { return S_.Dots.What == Pattern::Kind::Dots && S_.Oversample == 1; }

  // Each output pixel is the mean of its Oversample built pixels.
  void FilterDown(uint8_t* out) const {
    const int n = S_.Oversample;
    const uint32_t* v = Values_.data();
    if (n == 1 && Format_ == PixelFormat::Grey8) {
      for (int x = 0; x < S_.Width; ++x) out[x] = static_cast<uint8_t>(v[x]);
      return;
    }
    if (n == 1 && Format_ == PixelFormat::Rgb8) {
      for (int x = 0; x < S_.Width; ++x, out += 3) {
        out[0] = static_cast<uint8_t>(v[x] >> 16);
        out[1] = static_cast<uint8_t>(v[x] >> 8);
        out[2] = static_cast<uint8_t>(v[x]);
      }
      return;
    }
    for (int x = 0; x < S_.Width; ++x, v += n) {
      uint32_t r = 0, g = 0, b = 0;
      for (int k = 0; k < n; ++k) {
        r += v[k] >> 16 & 0xFF;
        g += v[k] >> 8 & 0xFF;
        b += v[k] & 0xFF;
      }
      const uint32_t half = static_cast<uint32_t>(n / 2);
      const uint32_t un = static_cast<uint32_t>(n);
      out = Store((r + half) / un << 16 | (g + half) / un << 8 | (b + half) / un, Format_, out);
    }
  }

  // The left eye's image in red, the right eye's in the other filter's
  // colours, over white paper.
  void PaintAnaglyph(int y, uint8_t* out, RowRandom& rng) {
    Sampler_.Row(y, Anaglyph_->Levels(), Scratch_);
    Anaglyph_->Build(S_.Dots, rng, Left_.data(), Right_.data());
    const bool green = S_.Glasses != Anaglyph::RedBlue;
    const bool blue = S_.Glasses != Anaglyph::RedGreen;
    for (int x = 0; x < S_.Width; ++x) {
      const uint32_t l = Left_[x] & 0xFF, r = Right_[x] & 0xFF;
      out = Store(l << 16 | (green ? r << 8 : 0) | (blue ? r : 0), Format_, out);
    }
  }

  const StereogramSettings& S_;
  PixelFormat Format_;
  int Wide_;
  DepthSampler Sampler_;
  RowBuilder Builder_;
  std::unique_ptr<AnaglyphRow> Anaglyph_;
  std::vector<float> Scratch_;
  std::vector<uint8_t> Dots_;
  std::vector<uint32_t> Pattern_, Values_, Left_, Right_;
};

// The strip above the picture: white, with two black discs one far-plane
// separation apart, centred.
std::vector<uint8_t> GuidePixels(const StereogramSettings& s, PixelFormat format) {
  const int rows = GuideRows(s);
  const int radius = rows / 6;
  const double half = GuideSeparation(s) / 2.0;
  const double centres[2] = {s.Width / 2.0 - half, s.Width / 2.0 + half};
  std::vector<uint8_t> pixels(static_cast<std::size_t>(s.Width) * BytesPerPixel(format) * rows);
  uint8_t* out = pixels.data();
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < s.Width; ++x) {
      bool mark = false;
      for (double c : centres) {
        const double dx = x + 0.5 - c, dy = y + 0.5 - rows / 2.0;
        mark = mark || dx * dx + dy * dy <= radius * radius;
      }
      out = Store(mark ? 0 : 0xFFFFFFu, format, out);
    }
  return pixels;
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
        S_(s),
        Encoder_(encoder),
        Tables_(MakeTables(Oversampled(s.Geo, s.Oversample))),
        Format_(PictureRaster(s).Format) {
    Rows_ = BandRows(s.Width);
    Bands_ = (s.Height + Rows_ - 1) / Rows_;
    Threads_ = std::clamp(s.Threads, 1, std::max(1, Bands_));
    Slots_.resize(static_cast<std::size_t>(Threads_ == 1 ? 1 : Threads_ * 3));
  }

  bool Run(ByteSink& sink, const std::function<void(int)>& progress, std::string& error) {
    bool ok = sink.Write(Encoder_.Header());
    if (ok && S_.Guides) {
      Band& guides = Slots_[0];
      guides.Pixels = GuidePixels(S_, Format_);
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

  const DepthMap& Map_;
  const StereogramSettings& S_;
  RasterEncoder& Encoder_;
  DepthTables Tables_;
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
  if (s.ColourOutput || s.Dots.IsColour() || s.Glasses != Anaglyph::None)
    info.Format = PixelFormat::Rgb8;
  else if (s.Dots.What == Pattern::Kind::Grey || s.Oversample > 1)
    info.Format = PixelFormat::Grey8;
  else
    info.Format = PixelFormat::Bilevel;
  return info;
}

// A strip six mark radii high; a radius of 1/30 inch, at least 3 dots.
int GuideRows(const StereogramSettings& s) {
  if (!s.Guides) return 0;
  return 6 * std::max(3, static_cast<int>(std::lround(s.Geo.Dpi / 30)));
}

int GuideSeparation(const StereogramSettings& s) { return FarSeparation(s.Geo); }

int BandRows(int width) { return std::clamp((1 << 18) / std::max(1, width), 1, 64); }

bool RenderStereogram(const DepthMap& map, const StereogramSettings& settings, RasterEncoder& encoder,
                      ByteSink& sink, const std::function<void(int)>& progress, std::string& error) {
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
