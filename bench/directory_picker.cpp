// The directory picker over a directory of 10,000 files: the time to show
// the first page, to page to the last one, and to go back one page from
// there (which reads the directory from the start again), with the heap
// the picker holds at its peak. Short names (kept as they are) and long
// names (every one an alias) are measured apart.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "platform/dos.h"
#include "support/scripted_frontend.h"
#include "platform/machine.h"
#include "tui/directory_picker.h"
#include "tui/key_input.h"
#include "tui/win_kit.h"

// Heap accounting for this program: bytes live now and the highest mark.
namespace {
std::atomic<long long> LiveBytes{0};
std::atomic<long long> PeakBytes{0};
}  // namespace

// The block carries its size in front; new and delete below are the only
// users of malloc and free for these blocks.
void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  long long now = LiveBytes += static_cast<long long>(n);
  long long peak = PeakBytes.load();
  while (now > peak && !PeakBytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  void* base = static_cast<char*>(p) - 16;
  LiveBytes -= static_cast<long long>(*static_cast<std::size_t*>(base));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
  std::free(base);
#pragma GCC diagnostic pop
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace px {
namespace {
namespace fs = std::filesystem;

constexpr int EntryCount = 10000;
constexpr int PerPage = 4 * 10;

// The drives made for this run, removed when the program ends.
struct Drives {
  fs::path Dirs[2];
  ~Drives() {
    for (const fs::path& d : Dirs) {
      std::error_code ec;
      if (!d.empty()) fs::remove_all(d, ec);
    }
  }
};

// A drive C holding BIG with 10,000 files, made once per kind of name.
const fs::path& BigDrive(bool longNames) {
  static Drives drives;
  fs::path& root = drives.Dirs[longNames];
  if (!root.empty()) return root;
  char tmpl[] = "/tmp/px-bench-picker-XXXXXX";
  root = mkdtemp(tmpl);
  fs::create_directories(root / "BIG");
  char name[64];
  for (int i = 0; i < EntryCount; ++i) {
    if (longNames) std::snprintf(name, sizeof name, "Stereogram picture %05d.rle", i);
    else std::snprintf(name, sizeof name, "P%07d.RLE", i);
    std::ofstream(root / "BIG" / name) << "x";
  }
  return root;
}

// Notes the heap in use each time the picker waits for a key, that is while
// a page is on the screen.
struct CountingFrontend : ScriptedFrontend {
  long long Baseline = 0;
  long long HeldWhileShown = 0;
  void WaitForInput(Machine& m) override {
    HeldWhileShown = std::max(HeldWhileShown, LiveBytes.load() - Baseline);
    ScriptedFrontend::WaitForInput(m);
  }
};

struct Rig {
  explicit Rig(bool longNames) {
    DosConfig c;
    c.DriveC = BigDrive(longNames).string();
    c.StartDir = c.DriveC;
    D = std::make_unique<Dos>(c);
    M = std::make_unique<Machine>(Fe, *D);
    Win = std::make_unique<WinKit>(*M);
    Input = std::make_unique<KeyInput>(*M);
    Picker = std::make_unique<DirectoryPicker>(*M, *Win, *Input);
    Input->InitKeyInput();
    Win->Init();
    Picker->InitPicker();
    Picker->Settings.PickerColumns = 4;
    Picker->Settings.PickerRows = 10;
  }
  CountingFrontend Fe;
  std::unique_ptr<Dos> D;
  std::unique_ptr<Machine> M;
  std::unique_ptr<WinKit> Win;
  std::unique_ptr<KeyInput> Input;
  std::unique_ptr<DirectoryPicker> Picker;
};

// pgDn pages forward, then pgUp pages back, then Esc.
void Run(benchmark::State& state, int pgDn, int pgUp) {
  bool longNames = state.range(0) != 0;
  Rig rig(longNames);
  long long peakHeld = 0;
  for (auto _ : state) {
    for (int i = 0; i < pgDn; ++i) rig.Fe.Extended(KeyPgDn - 128);
    for (int i = 0; i < pgUp; ++i) rig.Fe.Extended(KeyPgUp - 128);
    rig.Fe.Key(KeyEsc);
    Text path = "C:\\BIG";
    long long before = LiveBytes.load();
    PeakBytes = before;
    rig.Fe.Baseline = before;
    Text got = rig.Picker->PickFile(path, "*.*");
    peakHeld = std::max(peakHeld, PeakBytes.load() - before);
    benchmark::DoNotOptimize(got);
  }
  state.counters["peak_heap_KiB"] = static_cast<double>(peakHeld) / 1024.0;
  state.counters["held_shown_KiB"] = static_cast<double>(rig.Fe.HeldWhileShown) / 1024.0;
}

// ".." and 10,000 files: 251 pages of 40, the last with 1 entry.
constexpr int LastPage = (EntryCount + 1 + PerPage - 1) / PerPage;

void BM_FirstPage(benchmark::State& state) { Run(state, 0, 0); }
void BM_PageToLast(benchmark::State& state) { Run(state, LastPage - 1, 0); }
void BM_LastPageThenBackOne(benchmark::State& state) { Run(state, LastPage - 1, 1); }

BENCHMARK(BM_FirstPage)->ArgName("long_names")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageToLast)->ArgName("long_names")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastPageThenBackOne)->ArgName("long_names")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace px
