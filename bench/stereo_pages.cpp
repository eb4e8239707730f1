// Time and bytes to put an A4 picture at 300 DPI (2480 x 3508 dots) on a PDF
// or PostScript page in memory, for each pixel format. The picture repeats
// along each row as a stereogram of a sphere does (every dot copies the one
// a separation to its left, 375 dots on the far plane down to 300 at the
// top of the sphere), which is what the compressors find in a real one.
// Writing the file is not part of the figure.
//
//   cmake --build build-bench --target bench_stereo_pages && build-bench/bench/bench_stereo_pages
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "stereo/pages/pdf_page.h"
#include "stereo/pages/postscript_page.h"

namespace {

using namespace px::stereo::pages;

Raster A4Sphere(PixelFormat format) {
  const int w = 2480, h = 3508;
  Raster r = MakeRaster(w, h, 300, format);
  std::mt19937 random(1);
  std::vector<uint32_t> row(w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = (x - w / 2.0) / (w / 3.0), dy = (y - h / 2.0) / (w / 3.0);
      const double z = dx * dx + dy * dy < 1 ? std::sqrt(1 - dx * dx - dy * dy) : 0;
      const int s = static_cast<int>(375 - 75 * z);
      // 8 grey levels or 8 levels a colour channel, as a dot pattern has.
      const uint32_t fresh = format == PixelFormat::Bilevel ? (random() % 2) * 0xFFFFFFu
                             : format == PixelFormat::Grey8 ? (random() % 8) * 36 * 0x010101u
                                                            : (random() % 8 * 36) << 16 | (random() % 8 * 36) << 8 |
                                                                  (random() % 8 * 36);
      row[x] = x < s ? fresh : row[x - s];
    }
    uint8_t* out = r.Row(y);
    for (int x = 0; x < w; ++x) {
      if (format == PixelFormat::Bilevel)
        out[x / 8] |= static_cast<uint8_t>((row[x] & 1) << (7 - x % 8));
      else if (format == PixelFormat::Grey8)
        out[x] = static_cast<uint8_t>(row[x]);
      else
        out[3 * x] = static_cast<uint8_t>(row[x] >> 16), out[3 * x + 1] = static_cast<uint8_t>(row[x] >> 8),
                out[3 * x + 2] = static_cast<uint8_t>(row[x]);
    }
  }
  return r;
}

template <bool Pdf>
void BM_A4Page(benchmark::State& state) {
  const Raster picture = A4Sphere(static_cast<PixelFormat>(state.range(0)));
  PageLayout layout;  // the picture's own size plus the margin, marks and caption
  layout.GuideSeparationPx = 375;
  layout.Title = "A4 at 300 DPI";
  std::vector<uint8_t> out;
  std::string error;
  for (auto _ : state) {
    const bool ok = Pdf ? WritePdfPage(picture, layout, out, error) : WritePostScriptPage(picture, layout, out, error);
    if (!ok) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

void Formats(benchmark::internal::Benchmark* b) {
  b->ArgName("format")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}
BENCHMARK_TEMPLATE(BM_A4Page, true)->Name("BM_PdfPageA4")->Apply(Formats);
BENCHMARK_TEMPLATE(BM_A4Page, false)->Name("BM_PostScriptPageA4")->Apply(Formats);

}  // namespace
