// One band of a stereogram (2480 dots wide, as many rows as the generator
// puts in a band of an A4 page at 300 DPI: 64, 17 for RGB) compressed as the PNG and page writers do it (BandStream: rows
// packed, deflated by our encoder, checked), against zlib's and libdeflate's
// fastest levels on the same packed rows. The rows repeat as a stereogram's
// do: each dot copies the one a separation back, the separation drifting.
// Counters: bytes out.
//
//   cmake -S . -B build -DPARALLAXOR_BENCH=ON && cmake --build build --target bench_band_deflate
//   build/bench/bench_band_deflate
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <vector>

#include "stereo/band_stream.h"
#include "stereo/stereogram.h"

namespace {

using px::stereo::BandStream;
using px::stereo::EncodedBand;
using px::stereo::PixelFormat;
using px::stereo::RasterInfo;

constexpr int Width = 2480;

struct Kind {
  const char* Name;
  PixelFormat Format;
  int Colours;  // palette size, or 0
  int Finer = 1;  // black and white built this many times finer, averaged
};
constexpr Kind Kinds[] = {
    {"colours:6", PixelFormat::Indexed, 6},
    {"grey:8", PixelFormat::Indexed, 8},
    {"texture (RGB)", PixelFormat::Rgb8, 0},
    {"black and white", PixelFormat::Bilevel, 0},
    {"--oversample 4 (five greys)", PixelFormat::Indexed, 5, 4},
};

RasterInfo Info(const Kind& k) { return {Width, 3508, 300, k.Format, std::vector<uint32_t>(static_cast<std::size_t>(k.Colours), 0)}; }

// The rows of the generator's bands for the kind.
int RowsOf(const Kind& k) { return px::stereo::BandRows(Width, BandStream(Info(k)).RowBytes()); }

// A band's pixels: free dots random (a texture's colours for RGB), the rest
// copies of the dot one separation (about a third of an inch) back.
std::vector<uint8_t> Pixels(const Kind& k) {
  const int bpp = px::stereo::BytesPerPixel(k.Format);
  const int rows = RowsOf(k);
  std::vector<uint8_t> pixels(static_cast<std::size_t>(Width) * rows * bpp);
  std::mt19937 rng(7);
  if (k.Finer > 1) {
    // Dots built Finer times finer, the separation in fine columns, each
    // pixel the whites among its fine dots (the palette index of its grey).
    const int fine = Width * k.Finer;
    std::vector<uint8_t> dots(static_cast<std::size_t>(fine));
    for (int y = 0; y < rows; ++y) {
      int sep = (100 + static_cast<int>(rng() % 20)) * k.Finer;
      for (int x = 0; x < fine; ++x) {
        if (rng() % 12 == 0) sep = std::clamp(sep + static_cast<int>(rng() % 3) - 1, 80 * k.Finer, 130 * k.Finer);
        dots[static_cast<std::size_t>(x)] = x >= sep ? dots[static_cast<std::size_t>(x - sep)] : static_cast<uint8_t>(rng() & 1);
      }
      for (int x = 0; x < Width; ++x) {
        int whites = 0;
        for (int f = 0; f < k.Finer; ++f) whites += dots[static_cast<std::size_t>(x * k.Finer + f)];
        pixels[static_cast<std::size_t>(y) * Width + x] = static_cast<uint8_t>(whites);
      }
    }
    return pixels;
  }
  for (int y = 0; y < rows; ++y) {
    uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * Width * bpp;
    int sep = 100 + static_cast<int>(rng() % 20);
    for (int x = 0; x < Width; ++x) {
      if (rng() % 12 == 0) sep = std::clamp(sep + static_cast<int>(rng() % 3) - 1, 80, 130);
      for (int c = 0; c < bpp; ++c) {
        uint8_t& p = row[x * bpp + c];
        if (x >= sep) p = row[(x - sep) * bpp + c];
        else if (k.Format == PixelFormat::Bilevel) p = static_cast<uint8_t>(rng() & 1);
        else if (k.Colours) p = static_cast<uint8_t>(rng() % static_cast<unsigned>(k.Colours));
        else p = static_cast<uint8_t>((x * 7 + y * 3 + c * 50) & 0xFF);  // a smooth texture
      }
    }
  }
  return pixels;
}

// The rows as the stream packs them, for the libraries to compress.
std::vector<uint8_t> Packed(const Kind& k) {
  const BandStream stream(Info(k));
  const std::vector<uint8_t> pixels = Pixels(k);
  std::vector<uint8_t> raw;
  const std::size_t rowBytes = static_cast<std::size_t>(Width) * px::stereo::BytesPerPixel(k.Format);
  for (int y = 0; y < RowsOf(k); ++y) stream.PackRow(pixels.data() + rowBytes * static_cast<std::size_t>(y), y, raw);
  return raw;
}

void BandStreamBand(benchmark::State& state) {
  const Kind& k = Kinds[state.range(0)];
  state.SetLabel(k.Name);
  const BandStream stream(Info(k));
  const std::vector<uint8_t> pixels = Pixels(k);
  EncodedBand band;
  std::vector<uint8_t> out;
  for (auto _ : state) {
    stream.Compress(pixels.data(), RowsOf(k), false, band, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(band.RawLength));
}

void ZlibFastest(benchmark::State& state) {
  const Kind& k = Kinds[state.range(0)];
  state.SetLabel(k.Name);
  const std::vector<uint8_t> raw = Packed(k);
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
  std::size_t made = 0;
  for (auto _ : state) {
    deflateReset(&z);
    z.next_in = const_cast<uint8_t*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    made = out.size() - z.avail_out;
    benchmark::DoNotOptimize(out.data());
  }
  deflateEnd(&z);
  state.counters["bytes"] = static_cast<double>(made);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
}

void LibdeflateFastest(benchmark::State& state) {
  const Kind& k = Kinds[state.range(0)];
  state.SetLabel(k.Name);
  const std::vector<uint8_t> raw = Packed(k);
  libdeflate_compressor* c = libdeflate_alloc_compressor(1);
  std::vector<uint8_t> out(libdeflate_deflate_compress_bound(c, raw.size()));
  std::size_t made = 0;
  for (auto _ : state) {
    made = libdeflate_deflate_compress(c, raw.data(), raw.size(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_compressor(c);
  state.counters["bytes"] = static_cast<double>(made);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
}

BENCHMARK(BandStreamBand)->DenseRange(0, 4);
BENCHMARK(ZlibFastest)->DenseRange(0, 4);
BENCHMARK(LibdeflateFastest)->DenseRange(0, 4);

}  // namespace
