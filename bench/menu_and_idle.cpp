// Two figures not covered by the other benchmark programs:
//   - the terminal bytes of one move of the main menu's bar (item 1 to item
//     2), as the terminal front-end's screen writer sends them, and the time
//     to compute a move down and back up;
//   - rlekit encode of a 1024 x 1024 depth image (a PGM of a sphere), the
//     whole command in-process: reading, resampling to 512 x 512, encoding,
//     the read-back check and writing the file.
// Idle CPU at the menu is a whole-process figure: bench/run-table.sh measures
// it on the real binary.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "program/program.h"
#include "platform/dos.h"
#include "support/scripted_frontend.h"
#include "platform/frontend/terminal/screen_writer.h"
#include "platform/machine.h"
#include "rlekit/cli.h"

namespace {

namespace fs = std::filesystem;

fs::path ScratchDir(const char* tag) {
  std::string pattern = (fs::temp_directory_path() / (std::string("px-bench-") + tag + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

// The text screen after the program has started, answered the drive prompt
// and handled the given extended keys at the main menu.
std::array<px::Cell, px::TextScreen::CellCount> MenuScreen(int downs) {
  const fs::path dir = ScratchDir("menu");
  px::ScriptedFrontend fe;
  px::DosConfig cfg;
  cfg.DriveC = dir.string();
  cfg.StartDir = dir.string();
  px::Dos disk(cfg);
  px::Machine m(fe, disk);
  m.Pointer.Installed = false;
  px::Program p(m);
  fe.Key('c');
  for (int i = 0; i < downs; ++i) fe.Extended(80);  // Down
  try {
    px::RunProgram(p);
  } catch (const px::ScriptExhausted&) {
    // waiting at the menu: the screen is ready
  }
  fs::remove_all(dir);
  return m.Screen.Cells();
}

void BM_MenuBarMoveTerminalBytes(benchmark::State& state) {
  const auto before = MenuScreen(0);
  const auto after = MenuScreen(1);
  const auto depth = state.range(0) ? px::ColourDepth::TrueColour : px::ColourDepth::Ansi16;
  px::ScreenWriter writer(depth);
  const std::size_t full = writer.Update(before, true).size();
  std::size_t bytes = 0;
  // One iteration is two moves: down to item 2 and back up to item 1.
  for (auto _ : state) {
    const std::string down = writer.Update(after, true);
    bytes = down.size();
    benchmark::DoNotOptimize(down.data());
    const std::string up = writer.Update(before, true);
    benchmark::DoNotOptimize(up.data());
  }
  state.counters["move_bytes"] = static_cast<double>(bytes);
  state.counters["full_screen_bytes"] = static_cast<double>(full);
}
BENCHMARK(BM_MenuBarMoveTerminalBytes)->ArgName("truecolour")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 1024 x 1024 binary PGM of a sphere on a flat ground, 16 bits.
std::string SpherePgm() {
  const int n = 1024;
  std::string s = "P5\n1024 1024\n65535\n";
  s.reserve(s.size() + 2u * n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double dx = (x - n / 2) / (n * 0.35), dy = (y - n / 2) / (n * 0.35);
      const double r2 = dx * dx + dy * dy;
      const double h = r2 < 1 ? 0.2 + 0.8 * std::sqrt(1 - r2) : 0.2;
      const auto v = static_cast<unsigned>(h * 65535);
      s.push_back(static_cast<char>(v >> 8));
      s.push_back(static_cast<char>(v & 255));
    }
  return s;
}

void BM_RlekitEncode1024(benchmark::State& state) {
  const fs::path dir = ScratchDir("encode");
  const std::string image = (dir / "sphere.pgm").string();
  const std::string out = (dir / "SPHERE.RLE").string();
  std::ofstream(image, std::ios::binary) << SpherePgm();
  for (auto _ : state) {
    std::ostringstream o, e;
    if (px::rlekit::RunRlekit({"encode", image, "-o", out, "--title", "Sphere"}, o, e) != 0) {
      state.SkipWithError(e.str().c_str());
      break;
    }
  }
  state.counters["rle_bytes"] = static_cast<double>(fs::exists(out) ? fs::file_size(out) : 0);
  fs::remove_all(dir);
}
BENCHMARK(BM_RlekitEncode1024)->Unit(benchmark::kMillisecond);

}  // namespace
