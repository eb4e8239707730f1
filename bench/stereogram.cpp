// `rlekit stereogram` in-process, the whole command: read the depth image,
// build the picture, write the PNG. An A4 page at 300 DPI (2480 x 3508 dots)
// from the smooth wave surface of the samples and from the sphere (whose rim
// makes the visibility walk work), on 1 thread up to all cores.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rlekit/cli.h"

namespace {
namespace fs = std::filesystem;

// The depth images, decoded once from the samples into a private folder.
struct Depths {
  Depths() {
    Dir = fs::temp_directory_path() / ("px-bench-stereo-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    for (const char* name : {"WAVES", "SPHERE"}) {
      std::ostringstream out, err;
      px::rlekit::RunRlekit({"decode", std::string(PX_SAMPLES) + "/" + name + ".RLE", "-o", Path(name)}, out, err);
    }
    // A texture: a small colour stereogram of its own, 256 x 256.
    std::ostringstream out, err;
    px::rlekit::RunRlekit({"stereogram", Path("SPHERE"), "-o", Path("texture"), "--size", "256x256", "--dpi", "50",
                           "--dots", "colours:12", "--seed", "9", "--quiet"},
                          out, err);
  }
  ~Depths() { fs::remove_all(Dir); }
  std::string Path(const std::string& name) const { return (Dir / (name + ".png")).string(); }
  // (the texture is made from SPHERE in the constructor)
  fs::path Dir;
};

const Depths& TheDepths() {
  static const Depths d;
  return d;
}

void Run(benchmark::State& state, const char* depth, std::vector<std::string> extra = {}) {
  const Depths& d = TheDepths();
  const std::string out = (d.Dir / "a4.png").string();
  std::vector<std::string> args = {"stereogram", d.Path(depth), "-o", out, "--paper", "a4", "--seed", "1",
                                   "--threads", std::to_string(state.range(0)), "--quiet"};
  for (std::string& a : extra) args.push_back(a == "TEXTURE" ? d.Path("texture") : a);
  for (auto _ : state) {
    std::ostringstream o, e;
    if (px::rlekit::RunRlekit(args, o, e) != 0) {
      state.SkipWithError(e.str().c_str());
      break;
    }
  }
  state.counters["threads"] = static_cast<double>(state.range(0));
  state.counters["png_bytes"] = static_cast<double>(fs::file_size(out));
  state.counters["Mdots_per_s"] =
      benchmark::Counter(2480.0 * 3508 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StereogramA4Waves(benchmark::State& state) { Run(state, "WAVES"); }
void BM_StereogramA4Sphere(benchmark::State& state) { Run(state, "SPHERE"); }

void Threads(benchmark::internal::Benchmark* b) {
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int t = 1; t < all; t *= 2) b->Arg(t);
  b->Arg(all);
}

// The patterns, each on 1 thread and on all cores.
void BM_StereogramA4Grey8(benchmark::State& state) { Run(state, "WAVES", {"--dots", "grey:8"}); }
void BM_StereogramA4Colours6(benchmark::State& state) { Run(state, "WAVES", {"--dots", "colours:6"}); }
void BM_StereogramA4Texture(benchmark::State& state) { Run(state, "WAVES", {"--texture", "TEXTURE"}); }
void BM_StereogramA4Grey8Oversample4(benchmark::State& state) {
  Run(state, "WAVES", {"--dots", "grey:8", "--oversample", "4"});
}
void BM_StereogramA4Anaglyph(benchmark::State& state) { Run(state, "WAVES", {"--anaglyph", "red-cyan"}); }

// One thread on rows 200000 dots wide from the sphere: the default geometry
// (0), and eyes 100 inches apart at 3000 DPI with the depth nearly the whole
// distance (1), where the rays rise so slowly that the visibility walk
// would reach tens of thousands of dots from every dot.
void BM_StereogramWideRowGeometry(benchmark::State& state) {
  const Depths& d = TheDepths();
  const std::string out = (d.Dir / "wide.png").string();
  std::vector<std::string> args = {"stereogram", d.Path("SPHERE"), "-o", out, "--size", "200000x16", "--seed", "1",
                                   "--threads", "1", "--quiet"};
  if (state.range(0) == 1) args.insert(args.end(), {"--eye", "100in", "--depth", "0.99", "--dpi", "3000"});
  for (auto _ : state) {
    std::ostringstream o, e;
    if (px::rlekit::RunRlekit(args, o, e) != 0) {
      state.SkipWithError(e.str().c_str());
      break;
    }
  }
  state.counters["Mdots_per_s"] = benchmark::Counter(200000.0 * 16 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StereogramWideRowGeometry)->ArgName("extreme")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void OneAndAll(benchmark::internal::Benchmark* b) {
  b->Arg(1);
  b->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

BENCHMARK(BM_StereogramA4Grey8)->Apply(OneAndAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StereogramA4Colours6)->Apply(OneAndAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StereogramA4Texture)->Apply(OneAndAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StereogramA4Grey8Oversample4)->Apply(OneAndAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StereogramA4Anaglyph)->Apply(OneAndAll)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_StereogramA4Waves)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StereogramA4Sphere)->Apply(OneAndAll)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
