// The frames of an animation, rendered several at once and written in
// order. The calling thread takes frames from the source and puts finished
// frames to the writer; workers load, render and encode them. Frames move
// through a ring of slots, so however long the animation, only the slots'
// frames are in memory.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "animation/animation.h"

namespace px::animation {
namespace {

// Collects the rendered rows as they are: the pixels of the frame.
class RawPixels : public stereo::RasterEncoder {
 public:
  std::vector<uint8_t> Header() override { return {}; }
  void EncodeBand(const uint8_t* pixels, int rows, bool, stereo::EncodedBand& band) const override {
    band.Bytes.assign(pixels, pixels + RowBytes * static_cast<std::size_t>(rows));
  }
  void Account(stereo::EncodedBand&) override {}
  std::vector<uint8_t> Trailer() override { return {}; }
  std::size_t RowBytes = 0;
};

// A slot goes from Free to Taken (Feed), to Working and Ready (a worker), and back to Free (Feed).
// Only Ready is waited for; whether a worker may start is told by Worked_ < Taken_.
enum class SlotState { Free, Taken, Working, Ready };

// The mutex guards State alone. The other fields belong to one thread at a time: Feed until it
// raises Taken_, then the worker until it sets Ready, then Feed again.
struct Slot {
  SlotState State = SlotState::Free;
  FrameTicket Ticket;
  EncodedFrame Encoded;
  std::string Error;
};

class Pipeline {
 public:
  Pipeline(FrameSource& source, const AnimationSettings& s, AnimationWriter& writer)
      : Source_(source), S_(s), Writer_(writer), Split_(SplitThreads(s.Picture.Threads)) {
    // Two slots beyond the workers let them start on further frames while a finished one is still
    // being written: 4 frames at once make 6 slots.
    Slots_.resize(static_cast<std::size_t>(Split_.FramesAtOnce + 2));
    const stereo::RasterInfo raster = stereo::PictureRaster(s.Picture);
    FrameBytes_ = static_cast<std::size_t>(raster.Width) * raster.Height * stereo::BytesPerPixel(raster.Format);
    RowBytes_ = static_cast<std::size_t>(raster.Width) * stereo::BytesPerPixel(raster.Format);
  }

  bool Run(const std::function<void(int, int)>& progress, std::string& error) {
    if (!Writer_.Begin(error)) return false;
    std::vector<std::thread> workers;
    bool ok = true;
    // An exception that left while threads were still joinable would end the program, so it
    // becomes an error and the join below is reached.
    try {
      for (int i = 0; i < Split_.FramesAtOnce; ++i) workers.emplace_back([this] { Work(); });
      ok = Feed(progress, error);
    } catch (const std::exception& e) {
      ok = false;
      error = std::string("the animation could not be made: ") + e.what();
    }
    {
      // Set under the lock, or a worker that has just found nothing to do could miss the wake-up
      // and sleep for ever, hanging the join.
      std::lock_guard lock(Mutex_);
      Stop_ = true;
    }
    Changed_.notify_all();
    // A worker finishes the frame in hand before it sees Stop_, and Finish must not run while one
    // may still be in Encode.
    for (std::thread& t : workers) t.join();
    return ok && Writer_.Finish(error);
  }

 private:
  Slot& SlotOf(int frame) { return Slots_[static_cast<std::size_t>(frame) % Slots_.size()]; }

  // Takes frames from the source while slots are free, and puts the next
  // finished frame, until every frame is out.
  bool Feed(const std::function<void(int, int)>& progress, std::string& error) {
    bool ended = false;
    for (int written = 0;;) {
      // Taken_ is read without the lock because only this thread changes it. With 6 slots and 3
      // frames written, frames up to 8 are taken; frame 9 would overwrite slot 3, where frame 3
      // still is.
      while (!ended && Taken_ < written + static_cast<int>(Slots_.size())) {
        Slot& slot = SlotOf(Taken_);
        std::string why;
        const Step step = Source_.Next(slot.Ticket, why);
        if (step == Step::Failed) {
          error = why;
          return false;
        }
        if (step == Step::End) {
          ended = true;
          break;
        }
        slot.Ticket.Index = Taken_;
        {
          std::lock_guard lock(Mutex_);
          slot.State = SlotState::Taken;
          ++Taken_;
        }
        Changed_.notify_all();
      }
      // True only once the source has ended, since otherwise the loop above has taken at least one
      // more frame.
      if (written == Taken_) {
        if (written == 0) error = "there are no frames to render";
        return written > 0;
      }
      Slot& slot = SlotOf(written);
      {
        std::unique_lock lock(Mutex_);
        Changed_.wait(lock, [&] { return slot.State == SlotState::Ready; });
      }
      if (!slot.Error.empty()) {
        error = slot.Error;
        return false;
      }
      if (!Writer_.Put(slot.Encoded, error)) return false;
      {
        std::lock_guard lock(Mutex_);
        slot.State = SlotState::Free;
      }
      ++written;
      if (progress) progress(written, std::max(written, Source_.Count()));
    }
  }

  void Work() {
    RawPixels raw;
    raw.RowBytes = RowBytes_;
    // Kept from frame to frame: large buffers allocated afresh for every
    // frame cost page faults that many threads then wait on together.
    stereo::MemorySink sink;
    sink.Bytes.reserve(FrameBytes_);
    for (;;) {
      int frame = 0;
      {
        std::unique_lock lock(Mutex_);
        Changed_.wait(lock, [&] { return Stop_ || Worked_ < Taken_; });
        if (Stop_) return;
        frame = Worked_++;
        SlotOf(frame).State = SlotState::Working;
      }
      Slot& slot = SlotOf(frame);
      slot.Error.clear();
      try {
        Render(raw, sink, slot);
      } catch (const std::bad_alloc&) {
        slot.Error = "out of memory";
      } catch (const std::exception& e) {
        slot.Error = std::string("the animation could not be made: ") + e.what();
      }
      {
        std::lock_guard lock(Mutex_);
        // Set after a failure too: Feed would otherwise wait for ever, and this way it meets the
        // error in frame order, with the earlier frames written.
        slot.State = SlotState::Ready;
      }
      Changed_.notify_all();
    }
  }

  void Render(RawPixels& raw, stereo::MemorySink& sink, Slot& slot) {
    stereo::DepthMap map;
    const bool loaded = Source_.Load(slot.Ticket, map, slot.Error);
    // The slot lives on, so a depth map left in its ticket would hold memory until the slot is
    // used again.
    slot.Ticket.Map = {};
    if (!loaded) return;
    stereo::StereogramSettings picture = S_.Picture;
    picture.Threads = Split_.ThreadsPerFrame;
    picture.Seed = FrameSeed(S_.Picture.Seed, slot.Ticket.Index, S_.Shimmer);
    sink.Bytes.clear();
    std::string why;
    if (!stereo::RenderStereogram(map, picture, raw, sink, {}, why)) {
      slot.Error = slot.Ticket.Name + ": " + why;
      return;
    }
    map = {};
    Writer_.Encode(sink.Bytes.data(), slot.Ticket.Index, slot.Encoded);
    if (!slot.Encoded.Error.empty()) slot.Error = slot.Encoded.Error;
  }

  FrameSource& Source_;
  const AnimationSettings& S_;
  AnimationWriter& Writer_;
  Parallelism Split_;
  std::size_t FrameBytes_ = 0;
  std::size_t RowBytes_ = 0;
  std::vector<Slot> Slots_;

  std::mutex Mutex_;
  // Feed and the workers wait on this one condition, hence notify_all: notify_one could wake a
  // thread whose own test is still false.
  std::condition_variable Changed_;
  int Taken_ = 0;   // frames taken from the source
  int Worked_ = 0;  // frames a worker has started
  bool Stop_ = false;
};

// Each step can be undone (a shifted xor, or a product with an odd number), so different inputs
// give different results.
uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

// Adding 1 to index makes the seed of frame 0 differ in its input too; the odd multiplier keeps
// the sums of different frames apart, so with shimmer no two frames share a seed.
uint64_t FrameSeed(uint64_t seed, int index, bool shimmer) {
  if (!shimmer) return seed;
  return Mix(seed + 0x9E3779B97F4A7C15ull * (static_cast<uint64_t>(index) + 1));
}

// 40 threads give 16 frames at once with 2 threads each, leaving 8 unused; 0 or less counts as 1.
Parallelism SplitThreads(int threads) {
  threads = std::max(1, threads);
  Parallelism p;
  p.FramesAtOnce = std::min(threads, 16);
  p.ThreadsPerFrame = std::max(1, threads / p.FramesAtOnce);
  return p;
}

// Size and format come from PictureRaster, as the pipeline's own buffer sizes do, so both agree on
// the bytes of a frame.
AnimationInfo InfoFor(const AnimationSettings& settings, int frames) {
  const stereo::RasterInfo raster = stereo::PictureRaster(settings.Picture);
  AnimationInfo info;
  info.Width = raster.Width;
  info.Height = raster.Height;
  info.Format = raster.Format;
  info.Fps = settings.Fps;
  info.Loop = settings.Loop;
  info.Frames = frames;
  return info;
}

bool RenderAnimation(FrameSource& source, const AnimationSettings& settings, AnimationWriter& writer,
                     const std::function<void(int, int)>& progress, std::string& error) {
  try {
    Pipeline pipeline(source, settings, writer);
    return pipeline.Run(progress, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
}

}  // namespace px::animation
