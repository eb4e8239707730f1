// Time and bytes to encode one full 640 x 480 screen as a sixel or kitty
// picture and hand it to the operating system (written to /dev/null, so the
// terminal's own decoding is not part of the figure).
//
//   cmake -S . -B build -DPARALLAXOR_BENCH=ON && cmake --build build --target bench_picture_encoders
//   build/bench/bench_picture_encoders
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "platform/frontend/terminal/picture_output.h"
#include "platform/vga_palette.h"

namespace {

using px::Graphics;
using Framebuffer = Graphics::Framebuffer;

const std::string Fixtures = [] {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../tests/fixtures/";
}();

// A view as the program leaves it: the white frame with the picture area
// taken from a reference picture (4-bit palette PNG of the 638 x 454 area).
Framebuffer View(const std::string& name) {
  Framebuffer fb{};
  for (int x = 0; x < Graphics::Width; ++x) fb[12 * 640 + x] = fb[467 * 640 + x] = fb[479 * 640 + x] = 15;
  for (int y = 12; y < Graphics::Height; ++y) fb[y * 640] = fb[y * 640 + 639] = 15;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::string path = Fixtures + name;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    std::fprintf(stderr, "cannot read %s, using random dots\n", path.c_str());
    std::mt19937 random(1);
    for (int y = 13; y <= 466; ++y)
      for (int x = 1; x <= 638; ++x) fb[y * 640 + x] = random() % 2 ? 15 : 0;
    return fb;
  }
  // Read the palette indices themselves: they are the VGA colour numbers.
  image.format = PNG_FORMAT_RGB | PNG_FORMAT_FLAG_COLORMAP;
  std::string indices(PNG_IMAGE_SIZE(image), '\0');
  std::string colourmap(PNG_IMAGE_COLORMAP_SIZE(image), '\0');
  png_image_finish_read(&image, nullptr, indices.data(), 0, colourmap.data());
  // The simplified reader may reorder the colour map; map back by colour.
  auto vgaIndex = [&](uint8_t entry) {
    const uint8_t* c = reinterpret_cast<const uint8_t*>(colourmap.data()) + entry * 3;
    for (size_t i = 0; i < px::VgaPalette.size(); ++i)
      if (px::VgaPalette[i] == px::Rgb{c[0], c[1], c[2]}) return uint8_t(i);
    return uint8_t(0);
  };
  for (unsigned y = 0; y < image.height && y < 454; ++y)
    for (unsigned x = 0; x < image.width && x < 638; ++x)
      fb[(13 + y) * 640 + 1 + x] = vgaIndex(uint8_t(indices[y * image.width + x]));
  return fb;
}

void Encode(benchmark::State& state, px::PictureKind kind, const std::string& picture) {
  Framebuffer fb = picture == "random16" ? [] {
    Framebuffer r{};
    std::mt19937 random(2);
    for (auto& p : r) p = random() % 16;
    return r;
  }()
                                         : View(picture);
  auto encoder = px::MakePictureEncoder(kind);
  int sink = ::open("/dev/null", O_WRONLY);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = encoder->Show(fb);
    bytes = out.size();
    benchmark::DoNotOptimize(::write(sink, out.data(), out.size()));
  }
  ::close(sink);
  state.counters["bytes"] = double(bytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void Register() {
  const std::pair<const char*, px::PictureKind> kinds[] = {{"sixel", px::PictureKind::Sixel},
                                                           {"kitty", px::PictureKind::Kitty}};
  const char* pictures[] = {"W01SPHER.whiteblack.png", "W01SPHER.redgreen.png",
                            "W05LETTR.redblue.png", "random16"};
  for (const auto& [name, kind] : kinds) {
    for (const char* picture : pictures) {
      std::string label = std::string(name) + "/" + picture;
      benchmark::RegisterBenchmark(label.c_str(), [kind = kind, p = std::string(picture)](
                                                      benchmark::State& s) { Encode(s, kind, p); })
          ->Unit(benchmark::kMillisecond);
    }
  }
}

const int Registered = (Register(), 0);

}  // namespace
