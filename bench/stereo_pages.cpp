// Time and bytes to put an A4 picture at 300 DPI (2480 x 3508 dots) through
// the PNG, PDF and PostScript encoders on one thread, band by band as the
// generator hands it over, for each pixel format. The picture repeats along
// each row as a stereogram of a sphere does (every dot copies the one a
// separation to its left, 375 dots on the far plane down to 300 at the top
// of the sphere), which is what the compressor finds in a real one. The
// bytes are counted, not written.
//
//   cmake --build build-bench --target bench_stereo_pages && build-bench/bench/bench_stereo_pages
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "stereo/band_stream.h"
#include "stereo/pages/pdf_page.h"
#include "stereo/pages/postscript_page.h"
#include "stereo/raster_encoder.h"
#include "stereo/stereogram.h"

namespace {

using namespace px::stereo;
using namespace px::stereo::pages;

constexpr int A4Width = 2480, A4Height = 3508;

std::vector<uint8_t> A4Sphere(PixelFormat format) {
  const int w = A4Width, h = A4Height, bpp = BytesPerPixel(format);
  std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h * bpp);
  std::mt19937 random(1);
  std::vector<uint32_t> row(w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = (x - w / 2.0) / (w / 3.0), dy = (y - h / 2.0) / (w / 3.0);
      const double z = dx * dx + dy * dy < 1 ? std::sqrt(1 - dx * dx - dy * dy) : 0;
      const int s = static_cast<int>(375 - 75 * z);
      // 8 grey levels or 8 levels a colour channel, as a dot pattern has.
      const uint32_t fresh = format == PixelFormat::Bilevel ? random() % 2
                             : format == PixelFormat::Grey8 ? random() % 8 * 36
                                                            : (random() % 8 * 36) << 16 | (random() % 8 * 36) << 8 |
                                                                  (random() % 8 * 36);
      row[x] = x < s ? fresh : row[x - s];
    }
    uint8_t* out = pixels.data() + static_cast<std::size_t>(y) * w * bpp;
    for (int x = 0; x < w; ++x) {
      if (format == PixelFormat::Rgb8)
        out[3 * x] = static_cast<uint8_t>(row[x] >> 16), out[3 * x + 1] = static_cast<uint8_t>(row[x] >> 8),
                out[3 * x + 2] = static_cast<uint8_t>(row[x]);
      else
        out[x] = static_cast<uint8_t>(row[x]);
    }
  }
  return pixels;
}

enum class Output { Png, Pdf, PostScript };

void BM_A4(benchmark::State& state, Output output) {
  const auto format = static_cast<PixelFormat>(state.range(0));
  const std::vector<uint8_t> pixels = A4Sphere(format);
  const RasterInfo info{A4Width, A4Height, 300, format, {}};
  PageLayout layout;  // the picture's own size plus the margin, marks and caption
  layout.GuideSeparationPx = 375;
  layout.Title = "A4 at 300 DPI";
  PagePlan plan;
  std::string error;
  if (!PlanPage(A4Width, A4Height, 300, layout, plan, error)) state.SkipWithError(error.c_str());
  const int bandRows = BandRows(A4Width, BandStream(info).RowBytes());
  const std::size_t rowBytes = static_cast<std::size_t>(A4Width) * BytesPerPixel(format);
  std::size_t bytes = 0;
  EncodedBand band;
  for (auto _ : state) {
    const auto encoder = output == Output::Png   ? MakePngEncoder(info)
                         : output == Output::Pdf ? MakePdfPageEncoder(info, plan, layout.Title)
                                                 : MakePostScriptPageEncoder(info, plan, layout.Title);
    bytes = encoder->Header().size();
    for (int first = 0; first < A4Height; first += bandRows) {
      const int rows = std::min(bandRows, A4Height - first);
      encoder->EncodeBand(pixels.data() + rowBytes * first, rows, first + rows == A4Height, band);
      encoder->Account(band);
      bytes += band.Bytes.size();
    }
    bytes += encoder->Trailer().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void Formats(benchmark::internal::Benchmark* b) {
  b->ArgName("format")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_A4, png, Output::Png)->Name("BM_PngA4")->Apply(Formats);
BENCHMARK_CAPTURE(BM_A4, pdf, Output::Pdf)->Name("BM_PdfPageA4")->Apply(Formats);
BENCHMARK_CAPTURE(BM_A4, ps, Output::PostScript)->Name("BM_PostScriptPageA4")->Apply(Formats);

}  // namespace
