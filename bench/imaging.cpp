// Speed of the imaging code on a 512-hand-over reference picture: writing
// its PostScript file, and drawing its white/black and anaglyph views into
// the framebuffer. The PostScript run also reports the peak of heap memory
// it takes, counted by the allocation hooks below.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "program/program.h"
#include "imaging/file_validation.h"
#include "imaging/rle_reader.h"
#include "platform/dos.h"
#include "support/scripted_frontend.h"
#include "platform/machine.h"

namespace {

std::atomic<long long> LiveBytes{0};
std::atomic<long long> PeakBytes{0};

void Count(long long delta) {
  const long long now = LiveBytes.fetch_add(delta) + delta;
  long long peak = PeakBytes.load();
  while (now > peak && !PeakBytes.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// Every allocation carries its size in front, so frees can be counted.
void* operator new(std::size_t n) {
  auto* p = static_cast<std::size_t*>(std::malloc(n + sizeof(std::max_align_t)));
  if (!p) throw std::bad_alloc();
  *p = n;
  Count(static_cast<long long>(n));
  return reinterpret_cast<char*>(p) + sizeof(std::max_align_t);
}
void operator delete(void* q) noexcept {
  if (!q) return;
  auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - sizeof(std::max_align_t));
  Count(-static_cast<long long>(*p));
  std::free(p);
}
void operator delete(void* q, std::size_t) noexcept { operator delete(q); }

namespace {

// The reference pictures, beside this file's folder in the source tree.
std::string FixtureDir() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "fixtures").string();
}

struct Bench {
  std::string Dir;
  px::ScriptedFrontend Fe;
  std::unique_ptr<px::Dos> Disk;
  std::unique_ptr<px::Machine> M;
  std::unique_ptr<px::Program> P;

  Bench() {
    std::string pattern = (std::filesystem::temp_directory_path() / "px-bench-XXXXXX").string();
    Dir = ::mkdtemp(pattern.data());
    std::filesystem::copy_file(FixtureDir() + "/W01SPHER.RLE", Dir + "/W01SPHER.RLE");
    px::DosConfig c;
    c.DriveC = Dir;
    c.StartDir = Dir;
    Disk = std::make_unique<px::Dos>(c);
    M = std::make_unique<px::Machine>(Fe, *Disk);
    P = std::make_unique<px::Program>(*M);
    P->App.WorkDir = "C:\\";
    P->App.RleFileName = "W01SPHER.RLE";
    P->App.ScreenMaxX = 639;
    P->App.ScreenMaxY = 479;
  }
  ~Bench() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  void Run(px::Command command) {
    P->App.CommandCode = command;
    P->App.GraphMode = command == px::Command::WritePostScript ? px::NoGraphics : px::VgaHiMode;
    P->Reader.BoundPath = "C:\\W01SPHER.RLE";
    px::ReadStereogramFile(*P);
  }
};

void BM_PostScriptFile(benchmark::State& state) {
  Bench b;
  long long peak = 0;
  for (auto _ : state) {
    const long long before = LiveBytes.load();
    PeakBytes.store(before);
    b.Run(px::Command::WritePostScript);
    peak = std::max(peak, PeakBytes.load() - before);
  }
  state.counters["heap_peak_bytes"] = static_cast<double>(peak);
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(b.Dir + "/W01SPHER.ps"));
  state.counters["state_bytes"] =
      static_cast<double>(sizeof(px::ReaderState) + sizeof(px::SynthState) + sizeof(px::PrintState));
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["process_max_rss_kib"] = static_cast<double>(ru.ru_maxrss);
}
BENCHMARK(BM_PostScriptFile)->Unit(benchmark::kMillisecond);

void BM_WhiteBlackView(benchmark::State& state) {
  Bench b;
  for (auto _ : state) b.Run(px::Command::ViewWhiteBlack);
}
BENCHMARK(BM_WhiteBlackView)->Unit(benchmark::kMillisecond);

void BM_AnaglyphView(benchmark::State& state) {
  Bench b;
  for (auto _ : state) b.Run(px::Command::ViewAnaglyph);
}
BENCHMARK(BM_AnaglyphView)->Unit(benchmark::kMillisecond);

// The checksum pass over the same file, for comparison.
void BM_Validation(benchmark::State& state) {
  Bench b;
  b.P->App.GraphMode = px::VgaHiMode;
  for (auto _ : state) px::ValidateFile(*b.P);
}
BENCHMARK(BM_Validation)->Unit(benchmark::kMillisecond);

}  // namespace
