// The scenes library: a model of about a million triangles drawn into an A4
// depth map at 300 DPI (2480 x 3508) on 1 thread up to all cores, loading
// that model by format, and text drawn into the same page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "scenes/scenes.h"

namespace {
namespace fs = std::filesystem;
using namespace px::scenes;

constexpr double Pi = 3.14159265358979323846;
// A4 is 210 x 297 mm: 210 / 25.4 * 300 = 2480.3 and 297 / 25.4 * 300 = 3507.9, each rounded to a
// whole dot.
constexpr int PageWidth = 2480, PageHeight = 3508;

// A sphere with bumps, rings x segments x 2 triangles (500 x 1000: a
// million), so that the triangles are a few dots each on the page.
Mesh BumpySphere(int rings, int segments) {
  Mesh m;
  // Both poles get a full row of vertices, so there are rings + 1 rows (501 x 1000 vertices for
  // the model) and the index step below needs no special case at the ends.
  for (int i = 0; i <= rings; ++i) {
    const double theta = Pi * i / rings;
    for (int j = 0; j < segments; ++j) {
      const double phi = 2 * Pi * j / segments;
      // The radius stays within 0.94 to 1.06. A whole number of waves in phi makes the bumps meet
      // where the last segment joins the first.
      const double r = 1 + 0.06 * std::sin(9 * theta) * std::cos(7 * phi);
      m.Vertices.push_back({float(r * std::sin(theta) * std::cos(phi)), float(r * std::cos(theta)),
                            float(r * std::sin(theta) * std::sin(phi))});
    }
  }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      // The modulo closes each ring without a duplicate seam column. With 1000 segments, i = 0 and
      // j = 999 give a = 999 and b = 0, so the triangles are 999, 0, 1999 and 0, 1000, 1999.
      const uint32_t a = i * segments + j, b = i * segments + (j + 1) % segments;
      m.Triangles.push_back({a, b, a + segments});
      m.Triangles.push_back({b, b + segments, a + segments});
    }
  return m;
}

// Built on the first call and shared from then on; callers fetch it before their timed loops, so
// building is not measured.
const Mesh& TheModel() {
  static const Mesh model = BumpySphere(500, 1000);
  return model;
}

// The model in each format, written once into a private folder.
struct ModelFiles {
  ModelFiles() {
    Dir = fs::temp_directory_path() / ("px-bench-scenes-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    const Mesh& m = TheModel();
    Write("model.stl", BinaryStlBytes(m, "bench"));
    const std::string obj = ObjText(m, "bench");
    Write("model.obj", std::vector<uint8_t>(obj.begin(), obj.end()));
    Write("model.ply", PlyBytes(m));
    // The JSON refers to its buffer by this name, so it must match the file written last, in the
    // same folder.
    const GltfFiles gltf = GltfOf(m, "model.bin");
    Write("model.gltf", std::vector<uint8_t>(gltf.Json.begin(), gltf.Json.end()));
    Write("model.bin", gltf.Buffer);
  }
  ~ModelFiles() { fs::remove_all(Dir); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::FILE* f = std::fopen((Dir / name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  fs::path Dir;
};

// Only the loading benchmarks call this, so a run filtered to the others writes no model files.
// The folder goes when the static is destroyed at exit.
const ModelFiles& TheFiles() {
  static const ModelFiles files;
  return files;
}

void BM_ModelA4(benchmark::State& state) {
  const Mesh& model = TheModel();
  ModelRenderSettings s;
  s.Width = PageWidth;
  s.Height = PageHeight;
  s.Margin = 60;
  s.View = {30, 20, 0, 0};
  s.Threads = static_cast<int>(state.range(0));
  DepthImage out;
  std::string error;
  for (auto _ : state) {
    if (!RenderModel(model, s, out, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out.Z.data());
  }
  state.counters["triangles"] = double(model.Triangles.size());
}

void BM_LoadModel(benchmark::State& state, const char* file) {
  const std::string path = (TheFiles().Dir / file).string();
  // Counts the named file alone: for model.gltf that is the JSON, without model.bin.
  state.counters["bytes"] = double(fs::file_size(path));
  Mesh mesh;
  std::string error;
  for (auto _ : state) {
    if (!LoadModel(path, LoadLimits{}, mesh, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(mesh.Triangles.data());
  }
}

void BM_TextA4(benchmark::State& state) {
  TextSettings s;
  s.Text = "HELLO\nWORLD";
  s.Width = PageWidth;
  s.Height = PageHeight;
  s.Margin = 120;
  s.BevelDots = static_cast<double>(state.range(0));
  TextDepth out;
  std::string error;
  for (auto _ : state) {
    if (!RenderText(s, out, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out.Depth.Z.data());
  }
}

void BM_DepthPngA4(benchmark::State& state) {
  ModelRenderSettings s;
  s.Width = PageWidth;
  s.Height = PageHeight;
  s.Threads = static_cast<int>(std::thread::hardware_concurrency());
  DepthImage depth;
  std::string error;
  // Rendered once ahead of the loop, so that only the PNG encoding is timed.
  RenderModel(TheModel(), s, depth, error);
  for (auto _ : state) benchmark::DoNotOptimize(EncodeDepthPng(depth).size());
}

void ThreadCounts(benchmark::internal::Benchmark* b) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Powers of two below the core count, then the count itself, so no argument repeats: 12 cores
  // give 1, 2, 4, 8, 12 and 8 cores give 1, 2, 4, 8.
  for (int n = 1; n < cores; n *= 2) b->Arg(n);
  b->Arg(cores);
}

// Wall time, because the main thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_ModelA4)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadModel, stl_binary, "model.stl")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadModel, obj, "model.obj")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadModel, ply, "model.ply")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadModel, gltf, "model.gltf")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextA4)->Arg(0)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepthPngA4)->Unit(benchmark::kMillisecond);

}  // namespace
