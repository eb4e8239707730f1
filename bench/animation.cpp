// Animated stereograms: 1920 x 1080 black-and-white frames from a numbered
// depth sequence (a sphere moving across), rendered on N threads and written
// as numbered PNG files and as one animated GIF, through the same file
// outputs a command uses. Reports frames a second, and the peak of the
// resident memory above what the process held before the run, for 24, 48
// and 96 frames: it should not grow with the number of frames.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "animation/animation.h"

namespace {
namespace fs = std::filesystem;
using namespace px;

constexpr int W = 1920, H = 1080, DepthFrames = 96;

long ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// The depth sequence, written once as 8-bit grey PNGs into a private folder.
struct Sequence {
  Sequence() {
    Dir = fs::temp_directory_path() / ("px-bench-animation-" + std::to_string(::getpid()));
    fs::create_directories(Dir / "out");
    stereo::RasterInfo info{W, H, 0, stereo::PixelFormat::Grey8, {}};
    std::vector<uint8_t> grey(static_cast<std::size_t>(W) * H);
    for (int i = 0; i < DepthFrames; ++i) {
      const double cx = W * (0.25 + 0.5 * i / DepthFrames), cy = H / 2.0, r = H * 0.35;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const double dx = (x - cx) / r, dy = (y - cy) / r, q = 1 - dx * dx - dy * dy;
          grey[static_cast<std::size_t>(y) * W + x] = static_cast<uint8_t>(q > 0 ? std::lround(255 * std::sqrt(q)) : 0);
        }
      const auto encoder = stereo::MakePngEncoder(info);
      stereo::MemorySink memory;
      stereo::ByteSink& sink = memory;
      sink.Write(encoder->Header());
      stereo::EncodedBand band;
      encoder->EncodeBand(grey.data(), H, true, band);
      encoder->Account(band);
      sink.Write(band.Bytes);
      sink.Write(encoder->Trailer());
      char name[32];
      std::snprintf(name, sizeof name, "d%03d.png", i);
      std::ofstream(Dir / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(memory.Bytes.data()), static_cast<long>(memory.Bytes.size()));
    }
  }
  ~Sequence() { fs::remove_all(Dir); }
  fs::path Dir;
};

const Sequence& TheSequence() {
  static const Sequence s;
  return s;
}

// The first frames files of the sequence, in order.
std::vector<std::string> Inputs(int frames) {
  std::vector<std::string> paths;
  for (int i = 0; i < frames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d%03d.png", i % DepthFrames);
    paths.push_back((TheSequence().Dir / name).string());
  }
  return paths;
}

// kind 0: numbered PNG files; kind 1: one animated GIF.
void Run(benchmark::State& state, int kind, int threads, int frames) {
  const std::vector<std::string> inputs = Inputs(frames);
  const std::string out = (TheSequence().Dir / "out" / (kind == 0 ? "f%04d.png" : "a.gif")).string();
  animation::AnimationSettings s;
  s.Picture.Geo.Dpi = 96;
  s.Picture.Width = W;
  s.Picture.Height = H;
  s.Picture.Seed = 1;
  s.Picture.Threads = threads;
  long peak = 0;
  for (auto _ : state) {
    std::string error;
    auto source = animation::OpenFrames(inputs, error);
    auto writer = source ? animation::MakeAnimationWriter(out, animation::InfoFor(s, source->Count()),
                                                          animation::FileOutputs(), error)
                         : nullptr;
    const long before = ResidentBytes();
    if (!writer || !animation::RenderAnimation(*source, s, *writer, [&](int, int) {
          peak = std::max(peak, ResidentBytes() - before);
        }, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["threads"] = threads;
}

int AllCores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

void BM_NumberedPng(benchmark::State& state) { Run(state, 0, static_cast<int>(state.range(0)), 48); }
void BM_Gif(benchmark::State& state) { Run(state, 1, static_cast<int>(state.range(0)), 48); }
void BM_GifMemoryByLength(benchmark::State& state) { Run(state, 1, AllCores(), static_cast<int>(state.range(0))); }

void Threads(benchmark::internal::Benchmark* b) {
  std::vector<int> counts = {1, 2, 4, 8, AllCores()};
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  for (int n : counts)
    if (n <= AllCores()) b->Arg(n);
}

BENCHMARK(BM_NumberedPng)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Gif)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GifMemoryByLength)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
